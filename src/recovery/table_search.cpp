#include "recovery/table_search.h"

#include <algorithm>
#include <unordered_map>

#include "container/stream_io.h"
#include "engine/record_header.h"

namespace qm::recovery {
namespace {

std::optional<engine::DataHeader> FittingHeader(std::span<const std::uint8_t> payload,
                                                const TableLayout& layout, std::int64_t slots) {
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

// Where the first slot would be for each sound record, and how many agree.
std::unordered_map<std::int64_t, std::int64_t> Votes(std::span<const std::uint8_t> payload,
                                                     const TableLayout& layout) {
    std::unordered_map<std::int64_t, std::int64_t> votes;
    const auto size = static_cast<std::int64_t>(payload.size());
    SoundRecord record;
    for (std::int64_t at = 0; at + layout.RecordSize <= size; ++at) {
        const auto offset = static_cast<std::size_t>(at);
        if (payload[offset] != engine::kRecordActive) {
            continue;
        }
        const auto number = container::LoadLittleEndian<std::int32_t>(
            payload.data() + offset + engine::RecordHeader::kLinkAt);
        if (number < 1) {
            continue;
        }
        const std::int64_t first = at - (static_cast<std::int64_t>(number) - 1) * layout.RecordSize;
        if (first < layout.FirstSlot) {
            continue;
        }
        if (ReadSlot(layout, payload.subspan(offset, static_cast<std::size_t>(layout.RecordSize)),
                     record) == SlotState::Sound) {
            ++votes[first];
        }
    }
    return votes;
}

}  // namespace

FoundTable FindTable(std::span<const std::uint8_t> payload, const TableLayout& layout) {
    FoundTable found;
    std::optional<std::int64_t> first_slot;
    std::int64_t best = 0;
    for (const auto& [slots, count] : Votes(payload, layout)) {
        const bool fits = FittingHeader(payload, layout, slots).has_value();
        const bool best_fits =
            first_slot && FittingHeader(payload, layout, *first_slot).has_value();
        if (!first_slot || count > best ||
            (count == best && (fits > best_fits || (fits == best_fits && slots < *first_slot)))) {
            first_slot = slots;
            best = count;
        }
    }
    if (!first_slot) {
        return found;
    }
    found.DataStart = *first_slot - layout.FirstSlot;
    found.Header = FittingHeader(payload, layout, *first_slot);
    const std::int64_t fitting =
        (static_cast<std::int64_t>(payload.size()) - *first_slot) / layout.RecordSize;
    std::int64_t last = 0;
    const auto slot_at = [&](std::int64_t number) {
        return payload.subspan(
            static_cast<std::size_t>(*first_slot + (number - 1) * layout.RecordSize),
            static_cast<std::size_t>(layout.RecordSize));
    };
    SoundRecord record;
    for (std::int64_t number = 1; number <= fitting; ++number) {
        if (ReadSlot(layout, slot_at(number), record) == SlotState::Sound &&
            record.Number == number) {
            last = number;
        }
    }
    const std::int64_t counted =
        found.Header ? std::min<std::int64_t>(found.Header->NextRecordNumber - 1, fitting) : 0;
    for (std::int64_t number = 1; number <= std::max(last, counted); ++number) {
        switch (ReadSlot(layout, slot_at(number), record)) {
            case SlotState::Sound:
                if (record.Number == number) {
                    found.Records.push_back(std::move(record));
                } else {
                    ++found.Unreadable;
                }
                break;
            case SlotState::Deleted:
                ++found.Deleted;
                break;
            case SlotState::Unsound:
                ++found.Unreadable;
                break;
        }
    }
    return found;
}

}  // namespace qm::recovery
