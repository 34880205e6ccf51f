/*
 * Finds a table's records by testing the payload's byte offsets for sound slots. The record number
 * in each such slot implies where the table's first slot would lie, and the slot votes for that
 * place. Once the scan is done, the votes settle the table's start, and FindTable picks one slot
 * for each record number, preferring the settled place. A last walk over the numbers from 1 upward
 * gathers the records and counts the deleted and unreadable slots.
 */
#include "recovery/table_search.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "container/stream_io.h"
#include "engine/record_header.h"

namespace qm::recovery {
namespace {

std::optional<engine::DataHeader> FittingHeader(std::span<const std::uint8_t> payload,
                                                const TableLayout& layout, std::int64_t slots) {
    // `slots` is the offset of the first record slot, so the header lies FirstSlot bytes before
    // it.
    const std::int64_t start = slots - layout.FirstSlot;
    engine::DataHeader header;
    if (start < 0 || !header.DecodeFrom(payload.subspan(static_cast<std::size_t>(start))) ||
        header.Version != engine::DataHeader::kFormatVersion ||
        header.RecordSize != layout.RecordSize || header.FieldCount != layout.Fields.size() ||
        header.NextRecordNumber < 1) {
        return std::nullopt;
    }
    return header;
}

// A sound slot, and where the table's first slot would be by its number.
struct SlotFound {
    std::int64_t at = 0;
    std::int64_t first = 0;
    std::int32_t number = 0;
};

std::span<const std::uint8_t> SlotAt(std::span<const std::uint8_t> payload,
                                     const TableLayout& layout, std::int64_t at) {
    return payload.subspan(static_cast<std::size_t>(at),
                           static_cast<std::size_t>(layout.RecordSize));
}

std::vector<SlotFound> SoundSlots(std::span<const std::uint8_t> payload, const TableLayout& layout,
                                  AlignmentVotes& votes) {
    std::vector<SlotFound> found;
    const auto size = static_cast<std::int64_t>(payload.size());
    SoundRecord record;
    // Advances by one byte, not by a record, because lost or added bytes can shift slots by any
    // distance.
    for (std::int64_t at = 0; at + layout.RecordSize <= size; ++at) {
        const auto offset = static_cast<std::size_t>(at);
        // The status byte and record number are tested first, so the full field check runs only on
        // likely offsets.
        if (payload[offset] != engine::kRecordActive) {
            continue;
        }
        const auto number = container::LoadLittleEndian<std::int32_t>(
            payload.data() + offset + engine::RecordHeader::kLinkAt);
        if (number < 1) {
            continue;
        }
        // With records of 100 bytes, number 3 found at 1200 puts the first slot at 1200 - 2 * 100
        // = 1000. The product is taken in 64 bits because a damaged number can be huge.
        const std::int64_t first = at - (static_cast<std::int64_t>(number) - 1) * layout.RecordSize;
        // Such a first slot would make the data file start before the payload does.
        if (first < layout.FirstSlot) {
            continue;
        }
        if (ReadSlot(layout, SlotAt(payload, layout, at), record) == SlotState::Sound) {
            found.push_back({at, first, number});
            votes.Add(first, at);
        }
    }
    return found;
}

}  // namespace

FoundTable FindTable(std::span<const std::uint8_t> payload, const TableLayout& layout) {
    FoundTable found;
    AlignmentVotes votes;
    const std::vector<SlotFound> slots = SoundSlots(payload, layout, votes);
    const std::optional<std::int64_t> first_slot = votes.InPlace();
    if (!first_slot) {
        return found;
    }
    found.DataStart = *first_slot - layout.FirstSlot;
    found.Header = FittingHeader(payload, layout, *first_slot);
    // For each number the slot in place, else the shifted one whose place
    // counts and has the most votes, the earliest of equals.
    const auto rank = [&](const SlotFound& slot) {
        return std::make_tuple(slot.first == *first_slot, votes.VotesFor(slot.first), -slot.at);
    };
    // The pointers lead into `slots`, which must stay unchanged while this map is in use.
    std::map<std::int32_t, const SlotFound*> chosen;
    for (const SlotFound& slot : slots) {
        if (!votes.Counts(slot.first)) {
            continue;
        }
        // A number seen for the first time gets a null entry here, which the test below takes as
        // no choice yet.
        const SlotFound*& best = chosen[slot.number];
        if (best == nullptr || rank(slot) > rank(*best)) {
            best = &slot;
        }
    }
    // Whole slots from the first one to the payload's end: 1450 bytes with the first slot at 1000
    // and records of 100 give 4.
    const std::int64_t fitting =
        (static_cast<std::int64_t>(payload.size()) - *first_slot) / layout.RecordSize;
    const std::int64_t counted =
        found.Header ? std::min<std::int64_t>(found.Header->NextRecordNumber - 1, fitting) : 0;
    // Needs at least one chosen slot, which rests on the place from InPlace also passing Counts.
    const std::int64_t last = std::max<std::int64_t>(chosen.rbegin()->first, counted);
    SoundRecord record;
    for (std::int64_t number = 1; number <= last; ++number) {
        const auto taken = chosen.find(static_cast<std::int32_t>(number));
        if (taken != chosen.end()) {
            const SlotFound& slot = *taken->second;
            // The scan kept only offsets, so the values are read again; the slot is already known
            // to be sound. ReadSlot assigns the record afresh, which makes it usable after the
            // move below.
            ReadSlot(layout, SlotAt(payload, layout, slot.at), record);
            found.Records.push_back({std::move(record), slot.at, slot.first != *first_slot});
        } else if (number <= fitting &&
                   ReadSlot(layout,
                            SlotAt(payload, layout, *first_slot + (number - 1) * layout.RecordSize),
                            record) == SlotState::Deleted) {
            ++found.Deleted;
        } else {
            // Also reached for numbers past the payload's end: with 4 slots fitting and a shifted
            // record numbered 6, number 5 is counted here.
            ++found.Unreadable;
        }
    }
    return found;
}

}  // namespace qm::recovery
