/*
 * Turns a table schema into a slot layout and judges single record slots against it. LayoutOf
 * comes first, since ReadSlot takes the record size, field offsets and field types from the layout
 * and not from the damaged file. ReadSlot settles the record header, then walks the fields and
 * stops at the first one that does not fit. It fills the record as it goes, so the values there
 * count only when the result is Sound.
 */
#include "recovery/slot_reading.h"

#include <algorithm>

#include "engine/blob_header.h"
#include "engine/data_header.h"
#include "engine/record_header.h"
#include "engine/table_definition_check.h"

namespace qm::recovery {
namespace {

bool AllZero(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// A stored string: not empty (an empty string is null), ended by a zero
// inside its area with only zeros after it, and without trailing blanks
// unless cut at the declared size.
std::optional<std::string> SoundString(std::span<const std::uint8_t> value) {
    const auto end = std::find(value.begin(), value.end(), std::uint8_t{0});
    if (end == value.begin() || end == value.end() || !AllZero({end, value.end()})) {
        return std::nullopt;
    }
    const std::size_t length = static_cast<std::size_t>(end - value.begin());
    // In a 6-byte area "abcde" fills all 5 places before the zero, so a blank as its fifth
    // character may be a cut and passes; "abc " with length 4 gives 5 < 6 and is rejected.
    if (value[length - 1] == ' ' && length + 1 < value.size()) {
        return std::nullopt;
    }
    return std::string(value.begin(), end);
}

// Blocks lie behind the blob file's header; whether one starts at the
// offset is for the chain to show.
bool AfterBlobHeader(std::int32_t offset) {
    return offset >= static_cast<std::int64_t>(engine::BlobFileHeader::kSize);
}

}  // namespace

TableLayout LayoutOf(const document::TableSchema& schema) {
    TableLayout layout;
    // The layout only points at the schema, so the schema must outlive it.
    layout.Schema = &schema;
    layout.Fields =
        engine::CheckTableDefinition(document::EngineDefinition(schema), schema.TableName).Fields;
    layout.RecordSize = static_cast<std::int32_t>(engine::RecordSizeOf(layout.Fields));
    layout.FirstSlot = engine::FirstSlotOffset(static_cast<std::int32_t>(layout.Fields.size()));
    return layout;
}

SlotState ReadSlot(const TableLayout& layout, std::span<const std::uint8_t> slot,
                   SoundRecord& record) {
    engine::RecordHeader header;
    // The length check comes first because the field reads below index the slot by the layout's
    // offsets without checking again.
    if (slot.size() < static_cast<std::size_t>(layout.RecordSize) || !header.DecodeFrom(slot)) {
        return SlotState::Unsound;
    }
    // Returned before the record is touched, so the caller's record still holds whatever it held
    // before.
    if (header.Status == engine::kRecordDeleted) {
        return SlotState::Deleted;
    }
    // The link of an active slot serves as its record number, so both it and the ID must be at
    // least 1.
    if (header.Status != engine::kRecordActive || header.Link <= 0 || header.AutoIncValue <= 0) {
        return SlotState::Unsound;
    }
    record = SoundRecord{header.Link, header.AutoIncValue, {}, std::nullopt};
    record.Strings.resize(layout.Fields.size());
    for (std::size_t i = 0; i < layout.Fields.size(); ++i) {
        const engine::FieldDescriptor& field = layout.Fields[i];
        if (!field.HasArea()) {
            continue;
        }
        const std::uint8_t presence = slot[field.Offset];
        const auto value = slot.subspan(field.Offset + 1, field.PhysicalSize);
        if (presence > 1 || (presence == 0 && field.Required != 0)) {
            return SlotState::Unsound;
        }
        if (field.Type == engine::kFieldBlob) {
            engine::BlobSlot blob;
            blob.DecodeFrom(value);
            // A null blob keeps the stamp of the value it once had.
            if (presence == 0 ? blob.FirstBlock != 0
                              : !AfterBlobHeader(blob.FirstBlock) || blob.Stamp <= 0) {
                return SlotState::Unsound;
            }
            if (presence == 1) {
                record.Blob = blob;
            }
        } else if (presence == 0) {
            // A null field must be zero throughout; leftover bytes mean the presence byte or the
            // value was damaged.
            if (!AllZero(value)) {
                return SlotState::Unsound;
            }
        } else if (field.Type == engine::kFieldString) {
            std::optional<std::string> text = SoundString(value);
            if (!text) {
                return SlotState::Unsound;
            }
            record.Strings[i] = std::move(*text);
        }
    }
    // Fields of other types that hold a value have passed on their presence byte alone.
    return SlotState::Sound;
}

}  // namespace qm::recovery
