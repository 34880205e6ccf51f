#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/data_header.h"
#include "recovery/alignment_votes.h"
#include "recovery/slot_reading.h"

namespace qm::recovery {

struct FoundRecord {
    SoundRecord Record;
    // Of its slot in the payload.
    std::int64_t Offset = 0;
    // Found shifted from the table's place: data before it was damaged, and
    // what follows damage may have been changed by it too.
    bool Displaced = false;
};

// A table's records as found in a payload, by the slots themselves: no
// length, count or offset the payload states is needed to find them.
struct FoundTable {
    // Where its data file starts in the payload; nothing when not one
    // sound record was found.
    std::optional<std::int64_t> DataStart;
    // Sound active records in record-number order, one for each number.
    std::vector<FoundRecord> Records;
    // The data file's header, when it decodes and fits the layout.
    std::optional<engine::DataHeader> Header;
    // Slots up to the last one found (or the header's count, as far as the
    // payload reaches) that are deleted, or neither deleted nor sound.
    std::int64_t Deleted = 0;
    std::int64_t Unreadable = 0;
};

// Every offset where a sound record lies votes, by the record number it
// holds, for where the table's first slot is (see AlignmentVotes for which
// place is the table's own). A record number is taken from the table's
// place; one found there unsound or not at all is taken from a slot
// shifted elsewhere, when one holds it, marked as displaced.
FoundTable FindTable(std::span<const std::uint8_t> payload, const TableLayout& layout);

}  // namespace qm::recovery
