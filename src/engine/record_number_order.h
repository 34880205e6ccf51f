#pragma once

#include "engine/active_record_set.h"
#include "engine/cursor_order.h"

namespace qm::engine {

class TIndexOrder;

// A cursor's order over the active records by record number, for tables
// walked in slot order. Bookmarks are the 4-byte record numbers; there are
// no key ranges in this order.
class TRecordNumberOrder final : public TCursorOrder {
public:
    static constexpr std::size_t kBookmarkSize = 4;

    // Takes the active records from the record-state index, whose active
    // keys come first; numbers outside 1..slotCount raise 8965.
    void Load(TIndexOrder& recordStates, std::int32_t slotCount);
    void AddRecord(std::int32_t number) { active_.Insert(number); }
    void RemoveRecord(std::int32_t number) { active_.Erase(number); }
    void Clear() { active_.Clear(); }

    TRecordNumberOrder* AsRecordNumberOrder() override { return this; }

    std::size_t KeyLength() const override { return kBookmarkSize; }
    int Compare(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) const override;
    std::vector<std::uint8_t> KeyOf(std::span<const std::uint8_t> record,
                                    std::int32_t recordNumber) const override;

    std::int64_t EntryCount() override { return active_.Count(); }
    std::optional<TOrderEntry> EntryAt(std::int64_t ordinal) override;
    std::optional<TOrderEntry> Neighbour(const TOrderEntry& from, int direction) override;
    TFoundEntry FindNotBelow(std::span<const std::uint8_t> key) override;
    std::int64_t LastOrdinalNotAbove(std::span<const std::uint8_t> key) override;

private:
    TActiveRecordSet active_;
};

// The bookmark of a record in record-number order.
std::vector<std::uint8_t> RecordNumberBookmark(std::int32_t number);
// The record number a bookmark names; 0 when it is too short to name one.
std::int32_t BookmarkRecordNumber(std::span<const std::uint8_t> bookmark);

}  // namespace qm::engine
