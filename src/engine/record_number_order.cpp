/*
 * Orders a table's active records by number, using ranks in a set of active numbers held in
 * memory. Load fills the set from the record-state index, and AddRecord and RemoveRecord change it
 * from then on. Ordinals count from 1, and keys and bookmarks are both the record number in
 * little-endian bytes.
 */
#include "engine/record_number_order.h"

#include "engine/byte_order.h"
#include "engine/index_order.h"
#include "engine/record_header.h"

namespace qm::engine {
namespace {

// Active records numbered below `number`.
std::int64_t RankBelow(const TActiveRecordSet& active, std::int32_t number) {
    // Numbers of 1 or less have nothing below them; testing first also keeps the subtraction from
    // overflowing for the lowest integer.
    return number > 1 ? active.RankOf(number - 1) : 0;
}

std::optional<TOrderEntry> EntryFor(std::int32_t number, std::int64_t ordinal) {
    // Record numbers start at 1, so 0 means that there is no entry.
    if (number == 0)
        return std::nullopt;
    TOrderEntry entry;
    entry.Ordinal = ordinal;
    entry.RecordNumber = number;
    entry.Key = RecordNumberBookmark(number);
    return entry;
}

}  // namespace

std::vector<std::uint8_t> RecordNumberBookmark(std::int32_t number) {
    std::vector<std::uint8_t> bookmark(TRecordNumberOrder::kBookmarkSize);
    PutLittleEndian(bookmark.data(), number);
    return bookmark;
}

std::int32_t BookmarkRecordNumber(std::span<const std::uint8_t> bookmark) {
    if (bookmark.size() < TRecordNumberOrder::kBookmarkSize)
        return 0;
    return GetLittleEndian<std::int32_t>(bookmark.data());
}

void TRecordNumberOrder::Load(TIndexOrder& recordStates, std::int32_t slotCount) {
    active_.Clear();
    const std::int64_t entries = recordStates.EntryCount();
    std::optional<TOrderEntry> entry = recordStates.EntryAt(1);
    // Active records' keys start with their status; the walk ends at the
    // first deleted one and never passes more entries than the index holds.
    for (std::int64_t seen = 0; entry && seen < entries; ++seen) {
        if (entry->Key.empty() || entry->Key.front() != kRecordActive)
            break;
        if (entry->RecordNumber < 1 || entry->RecordNumber > slotCount)
            recordStates.RaiseCorrupt();
        active_.Insert(entry->RecordNumber);
        entry = recordStates.Neighbour(*entry, +1);
    }
}

int TRecordNumberOrder::Compare(const std::uint8_t* a, const std::uint8_t* b,
                                std::size_t length) const {
    if (length < kBookmarkSize)
        return 0;
    // Decoded before comparing, because little-endian bytes do not sort by value: 256 is stored as
    // 00 01 00 00 and would come before 1, stored as 01 00 00 00.
    const auto left = GetLittleEndian<std::int32_t>(a);
    const auto right = GetLittleEndian<std::int32_t>(b);
    return left < right ? -1 : (left > right ? 1 : 0);
}

std::vector<std::uint8_t> TRecordNumberOrder::KeyOf(std::span<const std::uint8_t>,
                                                    std::int32_t recordNumber) const {
    return RecordNumberBookmark(recordNumber);
}

std::optional<TOrderEntry> TRecordNumberOrder::EntryAt(std::int64_t ordinal) {
    return EntryFor(active_.NumberAt(ordinal), ordinal);
}

std::optional<TOrderEntry> TRecordNumberOrder::Neighbour(const TOrderEntry& from, int direction) {
    // Ranks are taken afresh: records may have come and gone since.
    const std::int64_t before = active_.RankOf(from.RecordNumber - 1);
    // With 2, 5 and 9 active, going forward from 5 gives rank 3, record 9, and going back gives
    // rank 1, record 2. If 5 has been removed meanwhile, forward gives rank 2, which is then
    // record 9.
    const std::int64_t rank = direction > 0 ? active_.RankOf(from.RecordNumber) + 1 : before;
    return EntryAt(rank);
}

TFoundEntry TRecordNumberOrder::FindNotBelow(std::span<const std::uint8_t> key) {
    const std::int32_t number = BookmarkRecordNumber(key);
    TFoundEntry result;
    // With 2, 5 and 9 active, key 6 has two records below it, so the third entry, 9, is found
    // without a match. A key too short to hold a number counts as 0 and finds the first entry.
    result.Entry = EntryAt(RankBelow(active_, number) + 1);
    result.Matched = result.Entry && result.Entry->RecordNumber == number;
    return result;
}

std::int64_t TRecordNumberOrder::LastOrdinalNotAbove(std::span<const std::uint8_t> key) {
    return active_.RankOf(BookmarkRecordNumber(key));
}

}  // namespace qm::engine
