#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qm::engine {

class TRecordNumberOrder;

// One entry of the order a cursor moves in, and where it was found.
struct TOrderEntry {
    // 1-based position in the whole order.
    std::int64_t Ordinal = 0;
    std::int32_t RecordNumber = 0;
    // In index order, the leaf page and the position in it that held the
    // entry when it was found; a later step starts from there.
    std::int32_t Leaf = 0;
    int Slot = 0;
    // The entry's key: its key image in index order, its record number in
    // record-number order. This is the entry's bookmark.
    std::vector<std::uint8_t> Key;
};

struct TFoundEntry {
    // The first entry not below the key looked for; nothing when every
    // entry is below it.
    std::optional<TOrderEntry> Entry;
    // The entry's key equals the key looked for.
    bool Matched = false;
};

// The order a cursor moves in: an index of the table, or the active
// records by record number. Keys handed in are KeyLength() bytes.
class TCursorOrder {
public:
    virtual ~TCursorOrder() = default;

    // This order as the record-number order; nullptr for an index order.
    virtual TRecordNumberOrder* AsRecordNumberOrder() { return nullptr; }

    virtual std::size_t KeyLength() const = 0;
    // -1, 0 or +1 over the first `length` bytes, in this order.
    virtual int Compare(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) const = 0;
    // The key a record has in this order.
    virtual std::vector<std::uint8_t> KeyOf(std::span<const std::uint8_t> record,
                                            std::int32_t recordNumber) const = 0;

    virtual std::int64_t EntryCount() = 0;
    // Nothing outside 1..EntryCount().
    virtual std::optional<TOrderEntry> EntryAt(std::int64_t ordinal) = 0;
    // The entry after (+1) or before (-1) `from`; nothing at either end.
    // An entry that others have since moved or removed is found again by
    // its key first.
    virtual std::optional<TOrderEntry> Neighbour(const TOrderEntry& from, int direction) = 0;
    virtual TFoundEntry FindNotBelow(std::span<const std::uint8_t> key) = 0;
    // Ordinal of the last entry not above `key`; 0 when every entry is.
    virtual std::int64_t LastOrdinalNotAbove(std::span<const std::uint8_t> key) = 0;
};

}  // namespace qm::engine
