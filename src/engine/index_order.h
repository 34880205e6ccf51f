#pragma once

#include <optional>

#include "engine/cursor_order.h"
#include "engine/index_file.h"
#include "engine/index_key.h"
#include "engine/index_tree.h"

namespace qm::engine {

// A cursor's order over one index of the table. Steps follow the leaves'
// sibling links from the leaf the cursor stands on; everything else is one
// descent that counts the keys passed on the way down.
class TIndexOrder final : public TCursorOrder {
public:
    // `keys` builds the index's keys from records; the record-state index
    // has none and takes its keys from the record header.
    TIndexOrder(TIndexFile& file, int indexNumber, const TIndexDescriptor& descriptor,
                std::optional<KeyDefinition> keys);

    std::size_t KeyLength() const override { return keyLength_; }
    int Compare(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) const override;
    std::vector<std::uint8_t> KeyOf(std::span<const std::uint8_t> record,
                                    std::int32_t recordNumber) const override;

    std::int64_t EntryCount() override { return tree_.KeyCount(); }
    std::optional<TOrderEntry> EntryAt(std::int64_t ordinal) override;
    std::optional<TOrderEntry> Neighbour(const TOrderEntry& from, int direction) override;
    TFoundEntry FindNotBelow(std::span<const std::uint8_t> key) override;
    std::int64_t LastOrdinalNotAbove(std::span<const std::uint8_t> key) override;

    // 8965 in the table's name.
    [[noreturn]] void RaiseCorrupt() const { file_.RaiseIndexCorrupt(); }

private:
    // A leaf of this index at `offset` with entries; anything else raises
    // 8965.
    TPageRef LoadLeaf(std::int32_t offset);
    // The sibling of `leaf` on the given side; empty at the end of the
    // level. A sibling that does not link back raises 8965.
    TPageRef SiblingLeaf(const TPage& leaf, int direction);
    TOrderEntry EntryOf(const TPage& leaf, int slot, std::int64_t ordinal) const;
    bool Holds(const TPage& leaf, const TOrderEntry& entry) const;

    TIndexFile& file_;
    int index_;
    std::size_t keyLength_;
    bool descending_;
    std::optional<KeyDefinition> keys_;
    TIndexTree tree_;
};

}  // namespace qm::engine
