#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/document_schema.h"
#include "engine/blob_slot.h"
#include "engine/field_descriptor.h"

namespace qm::recovery {

// Where a document table keeps things in its data file: its fields as the
// schema lays them out, so that a record slot can be read without the
// file's own descriptors, which may be damaged.
struct TableLayout {
    const document::TableSchema* Schema = nullptr;
    std::vector<engine::FieldDescriptor> Fields;
    std::int32_t RecordSize = 0;
    // Of the first record slot from the start of the data file.
    std::int64_t FirstSlot = 0;
};

TableLayout LayoutOf(const document::TableSchema& schema);

// An active record read from a slot whose every byte is as the engine
// writes it.
struct SoundRecord {
    // The slot's record number.
    std::int32_t Number = 0;
    std::int32_t ID = 0;
    // By field, in the layout's order: a string field's stored bytes ("" for
    // null); other fields stay empty.
    std::vector<std::string> Strings;
    // The blob field's slot, when the table has one and it holds a value.
    std::optional<engine::BlobSlot> Blob;
};

enum class SlotState { Sound, Deleted, Unsound };

// Judges the `layout.RecordSize` bytes of `slot`: an active record
// (with its values in `record`), a deleted one, or bytes the engine would
// not have written there, such as a presence byte that is neither 0 nor 1,
// a string without its terminator or with bytes after it, a required field
// that is null, a blob slot that names no block.
SlotState ReadSlot(const TableLayout& layout, std::span<const std::uint8_t> slot,
                   SoundRecord& record);

}  // namespace qm::recovery
