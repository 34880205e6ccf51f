#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/data_header.h"
#include "recovery/slot_reading.h"

namespace qm::recovery {

// A table's records as found in a payload, by the slots themselves: no
// length, count or offset the payload states is needed to find them.
struct FoundTable {
    // Where its data file starts in the payload; nothing when not one
    // sound record was found.
    std::optional<std::int64_t> DataStart;
    // Sound active records in record-number order.
    std::vector<SoundRecord> Records;
    // The data file's header, when it decodes and fits the layout.
    std::optional<engine::DataHeader> Header;
    // Slots up to the last one found (or the header's count, as far as the
    // payload reaches) that are deleted, or neither deleted nor sound.
    std::int64_t Deleted = 0;
    std::int64_t Unreadable = 0;
};

// Every offset where a sound record could lie votes, by the record number
// it holds, for where the table's first slot is; the place with the most
// votes (a header that fits breaks a tie) is the table, and its records
// are the slots that agree with it.
FoundTable FindTable(std::span<const std::uint8_t> payload, const TableLayout& layout);

}  // namespace qm::recovery
