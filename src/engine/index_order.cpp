/*
 * Searches and walks one index of a TIndexFile, handing out entries that carry a copy of their key
 * along with leaf, slot and ordinal. Searches go through tree_; stepping from an entry first tries
 * its remembered leaf and falls back to a key search when the entry is no longer there. Slots and
 * ordinals count from 1. Above and below mean index order, which Compare reverses for a descending
 * index.
 */
#include "engine/index_order.h"

#include <algorithm>

namespace qm::engine {

// An empty `keys` selects the record-state index, whose keys KeyOf builds from the record's status
// and auto-increment value instead of from key fields.
TIndexOrder::TIndexOrder(TIndexFile& file, int indexNumber, const TIndexDescriptor& descriptor,
                         std::optional<KeyDefinition> keys)
    : file_(file),
      index_(indexNumber),
      keyLength_(descriptor.KeyLength),
      descending_(descriptor.Descending),
      keys_(std::move(keys)),
      tree_(file, indexNumber, KeyOrderFor(descriptor)) {}

int TIndexOrder::Compare(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) const {
    const std::size_t compared = std::min(length, keyLength_);
    return CompareKeys({a, compared}, {b, compared}, compared, descending_);
}

std::vector<std::uint8_t> TIndexOrder::KeyOf(std::span<const std::uint8_t> record,
                                             std::int32_t) const {
    if (!keys_) {
        const auto key = BuildRecordStateKey(record);
        return {key.begin(), key.end()};
    }
    return BuildKey(*keys_, record);
}

TOrderEntry TIndexOrder::EntryOf(const TPage& leaf, int slot, std::int64_t ordinal) const {
    TOrderEntry entry;
    entry.Ordinal = ordinal;
    entry.RecordNumber = leaf.Reference(slot);
    entry.Leaf = leaf.Offset();
    entry.Slot = slot;
    entry.Key.assign(leaf.Key(slot), leaf.Key(slot) + keyLength_);
    return entry;
}

// Slot range and key size are tested first, since reading the slot and comparing the bytes depend
// on them.
bool TIndexOrder::Holds(const TPage& leaf, const TOrderEntry& entry) const {
    return entry.Slot >= 1 && entry.Slot <= leaf.Count() && entry.Key.size() == keyLength_ &&
           std::equal(entry.Key.begin(), entry.Key.end(), leaf.Key(entry.Slot)) &&
           leaf.Reference(entry.Slot) == entry.RecordNumber;
}

TPageRef TIndexOrder::LoadLeaf(std::int32_t offset) {
    TPageRef leaf = file_.LoadStoredPage(index_, offset);
    // Refusing an empty leaf lets callers read slot 1 or slot Count() of a sibling without a check
    // of their own.
    if (!leaf->IsLeaf() || leaf->Freed() || leaf->Count() == 0)
        file_.RaiseIndexCorrupt();
    return leaf;
}

TPageRef TIndexOrder::SiblingLeaf(const TPage& leaf, int direction) {
    const std::int32_t offset = direction > 0 ? leaf.Next() : leaf.Previous();
    if (offset == 0)
        return {};
    TPageRef sibling = LoadLeaf(offset);
    const std::int32_t back = direction > 0 ? sibling->Previous() : sibling->Next();
    // The sibling must point back at this leaf and be a different page, or a walk could loop or
    // skip entries.
    if (back != leaf.Offset() || sibling.Get() == &leaf)
        file_.RaiseIndexCorrupt();
    return sibling;
}

std::optional<TOrderEntry> TIndexOrder::EntryAt(std::int64_t ordinal) {
    const TKeyPosition found = tree_.FindOrdinal(ordinal);
    if (!found.Leaf)
        return std::nullopt;
    return EntryOf(*found.Leaf, found.Position, found.Ordinal);
}

std::optional<TOrderEntry> TIndexOrder::Neighbour(const TOrderEntry& from, int direction) {
    TPageRef leaf;
    if (from.Leaf != 0 && file_.IsPageOffset(from.Leaf)) {
        leaf = file_.LoadStoredPage(index_, from.Leaf);
        if (!leaf->IsLeaf() || leaf->Freed() || !Holds(*leaf, from))
            leaf.Release();
    }
    if (!leaf) {
        // The tree changed under the entry: find it again by its key.
        const TFoundEntry again = FindNotBelow(from.Key);
        // The found entry carries a current leaf and slot, so the second call can step directly.
        if (again.Matched)
            return Neighbour(*again.Entry, direction);
        // The entry itself is gone. With 20 deleted from 10, 20, 30, the search finds 30 at
        // ordinal 2: forwards that is the answer, backwards it is ordinal 1. If nothing lies
        // above, the last entry is the one before.
        if (direction > 0)
            return again.Entry;
        return EntryAt(again.Entry ? again.Entry->Ordinal - 1 : EntryCount());
    }
    const int slot = from.Slot + direction;
    if (slot >= 1 && slot <= leaf->Count())
        return EntryOf(*leaf, slot, from.Ordinal + direction);
    const TPageRef sibling = SiblingLeaf(*leaf, direction);
    if (!sibling)
        return std::nullopt;
    return EntryOf(*sibling, direction > 0 ? 1 : sibling->Count(), from.Ordinal + direction);
}

TFoundEntry TIndexOrder::FindNotBelow(std::span<const std::uint8_t> key) {
    TFoundEntry result;
    if (key.size() < keyLength_)
        file_.RaiseIndexCorrupt();
    TKeyPosition found = tree_.FindKey(key.data(), TKeySearch::LowerBound);
    if (!found.Leaf)
        return result;
    int order = Compare(found.Leaf->Key(found.Position), key.data(), keyLength_);
    if (order >= 0) {
        result.Entry = EntryOf(*found.Leaf, found.Position, found.Ordinal);
    } else {
        // Every key of the leaf is below: the next leaf starts above.
        const TPageRef next = SiblingLeaf(*found.Leaf, +1);
        if (!next)
            return result;
        order = Compare(next->Key(1), key.data(), keyLength_);
        if (order < 0)
            file_.RaiseIndexCorrupt();
        // Adding one to the ordinal relies on the search having stopped at the last slot of its
        // leaf.
        result.Entry = EntryOf(*next, 1, found.Ordinal + 1);
    }
    result.Matched = order == 0;
    return result;
}

// The result is also the number of entries not above `key`: with 10, 20, 30 it is 2 for key 25 and
// 0 for key 5.
std::int64_t TIndexOrder::LastOrdinalNotAbove(std::span<const std::uint8_t> key) {
    if (key.size() < keyLength_)
        file_.RaiseIndexCorrupt();
    const TKeyPosition found = tree_.FindKey(key.data(), TKeySearch::UpperBound);
    if (!found.Leaf)
        return 0;
    if (Compare(found.Leaf->Key(found.Position), key.data(), keyLength_) <= 0)
        return found.Ordinal;
    // Every key of the leaf is above: the previous leaf ends below.
    const TPageRef previous = SiblingLeaf(*found.Leaf, -1);
    if (!previous || Compare(previous->Key(previous->Count()), key.data(), keyLength_) > 0)
        return 0;
    // This is the ordinal of the previous leaf's last entry, provided the search stopped at slot 1
    // of its own leaf.
    return found.Ordinal - 1;
}

}  // namespace qm::engine
