#pragma once

#include <cstdint>
#include <vector>

#include "engine/index_file.h"
#include "engine/page.h"
#include "engine/page_path.h"

namespace qm::engine {

// The order of an index's keys in a table of the built-in byte ordering.
TKeyOrder KeyOrderFor(const TIndexDescriptor& descriptor);

enum class TKeySearch { Exact, InsertionPoint, LowerBound, UpperBound };

// Where a search ended: a pinned leaf and a position in it, with the
// position's ordinal in the whole index.
struct TKeyPosition {
    TPageRef Leaf;
    int Position = 0;
    std::int64_t Ordinal = 0;
    bool Matched = false;
};

// The B-tree of one index of an index file. Branch entries carry the
// number of keys below them, kept exact by every insert and delete so that
// ordinals come out of a single descent.
class TIndexTree {
public:
    TIndexTree(TIndexFile& file, int indexNumber, TKeyOrder order);

    void InsertKey(const std::uint8_t* key, std::int32_t recordNumber);
    // Raises 8965 when the key is not in the index. `recordNumber`, the
    // record the key belongs to, finds the key's leaf when the index's hints
    // know it.
    void DeleteKey(const std::uint8_t* key, std::int32_t recordNumber);
    // Asks for the leaf the index last saw the record's key go to, which a
    // delete of the record starts from.
    void PrefetchHintedLeaf(std::int32_t recordNumber) {
        file_.PrefetchCachedPage(file_.LeafHints(index_).Find(recordNumber), TPageUse::Search);
    }
    // Descends with one of the page searches; no leaf when the index is empty.
    TKeyPosition FindKey(const std::uint8_t* key, TKeySearch search);
    // Descends by the subtree counts to the key at `ordinal` (1-based); no
    // leaf when the index holds fewer keys. Counts that do not add up raise
    // 8965.
    TKeyPosition FindOrdinal(std::int64_t ordinal);
    // Keys in the index, as the root counts them.
    std::int64_t KeyCount();

private:
    using TPath = TPagePath;

    TPageRef LoadRootPage();
    TPageRef LoadChild(const TPath& path, int position);
    void RequireEntries(const TPage& page) const;
    int SearchPage(const TPage& page, const std::uint8_t* key, TKeySearch search,
                   bool& matched) const;
    // Where `key` goes in a non-empty page. While `appending`, a key above
    // the page's last entry is placed after it without a search; a key that
    // is not ends the appending for the rest of the descent.
    int InsertionPoint(const TPage& page, const std::uint8_t* key, bool& appending) const;

    // The descent to an existing key, each page's position on the way;
    // raises 8965 when the key is not there.
    TPath SearchedPath(const std::uint8_t* key);
    // The same path found from the leaf the record's hint names, climbing
    // by the pages' parent links; empty when the hint or any link on the
    // way is out of date.
    TPath HintedPath(const std::uint8_t* key, std::int32_t recordNumber);
    // Moves entries between pages of one level as MoveTailTo and
    // MoveHeadTo do, noting where moved leaf entries went.
    void MoveTail(TPage& from, TPage& to, int n);
    void MoveHead(TPage& from, TPage& to, int n);
    void NoteMovedEntries(const TPage& leaf, int first, int last);

    void PropagateFirstKey(TPath& path, std::size_t level);
    void Split(TPath& path, std::size_t level);
    void BalanceCompressedSplit(TPage& left, TPage& right);
    void RemoveEntry(TPath& path, std::size_t level, int position);
    void HandleUnderflow(TPath& path, std::size_t level);
    void CollapseRoot(TPage& root);
    void MergeOrShareWithLeft(TPath& path, std::size_t level, TPage& left);
    void MergeOrShareWithRight(TPath& path, std::size_t level, TPage& right);
    void UnlinkCompressedLeaf(TPath& path, std::size_t level);
    // The parent's current entry must refer to the page at `level`.
    TPage& ParentOf(TPath& path, std::size_t level);
    void SetEntry(TPage& page, int position, const TPage& child, bool withKey);

    TIndexFile& file_;
    int index_;
    TKeyOrder order_;
};

}  // namespace qm::engine
