/*
 * Searches and edits one index's tree of pages, in which a branch entry holds a child's first key,
 * its offset and the number of keys beneath it. Lookups go down from the root and use those counts
 * to turn keys into ordinals and ordinals into entries. Inserts and deletes build a path, root
 * first, where the current position of a page marks the entry leading to the page below. Splits,
 * merges and first-key changes climb by that path, so the positions have to be right before they
 * run. Leaf hints held by the file let a delete start at the leaf, and must follow entries that
 * move between leaves.
 */
#include "engine/index_tree.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/index_key.h"

namespace qm::engine {
namespace {

std::int32_t TotalOf(const TPage& page) {
    return static_cast<std::int32_t>(page.SubtreeTotal());
}

}  // namespace

TKeyOrder KeyOrderFor(const TIndexDescriptor& descriptor) {
    return TKeyOrder(descriptor.KeyLength, descriptor.Descending);
}

TIndexTree::TIndexTree(TIndexFile& file, int indexNumber, TKeyOrder order)
    : file_(file), index_(indexNumber), order_(std::move(order)) {}

// Gives an empty reference when the index has no root page, which callers take as an index without
// keys. A page that is there but is not marked as a root, or is freed, raises corruption.
TPageRef TIndexTree::LoadRootPage() {
    TPageRef root = file_.LoadRoot(index_);
    if (root && (!root->IsRoot() || root->Freed()))
        file_.RaiseIndexCorrupt();
    return root;
}

TPageRef TIndexTree::LoadChild(const TPath& path, int position) {
    // Keeps a path to at most kMaxTreeDepth pages, so damaged references cannot lead a descent on
    // without end.
    if (path.size() >= static_cast<std::size_t>(kMaxTreeDepth))
        file_.RaiseIndexCorrupt();
    const TPage& parent = *path.back();
    TPageRef child = file_.LoadStoredPage(index_, parent.Reference(position));
    if (child->IsRoot() || child->Freed())
        file_.RaiseIndexCorrupt();
    // A child that is already on the path would make the descent circle.
    for (const TPageRef& above : path) {
        if (above.Get() == child.Get())
            file_.RaiseIndexCorrupt();
    }
    // Refreshes the parent link on each descent; HintedPath climbs by these links and gives up
    // where one no longer fits.
    child->SetParentOffset(parent.Offset());
    return child;
}

void TIndexTree::RequireEntries(const TPage& page) const {
    if (page.Count() == 0)
        file_.RaiseIndexCorrupt();
}

int TIndexTree::SearchPage(const TPage& page, const std::uint8_t* key, TKeySearch search,
                           bool& matched) const {
    // Only an exact search can set this; the other kinds leave it false even when an equal key is
    // present.
    matched = false;
    switch (search) {
        case TKeySearch::Exact:
            return page.FindExact(key, order_, matched);
        case TKeySearch::InsertionPoint:
            return page.FindInsertionPoint(key, order_);
        case TKeySearch::LowerBound:
            return page.FindLowerBound(key, order_);
        case TKeySearch::UpperBound:
            return page.FindUpperBound(key, order_);
    }
    return 1;
}

TKeyPosition TIndexTree::FindKey(const std::uint8_t* key, TKeySearch search) {
    TKeyPosition result;
    TPath path;
    if (TPageRef root = LoadRootPage()) {
        path.push_back(std::move(root));
    } else {
        return result;
    }
    // Ordinals count from 1. If the root's entries count 5 and 7 keys and the search ends at
    // position 3 of the second child, the ordinal is 1 + 5 + 2 = 8.
    std::int64_t ordinal = 1;
    while (true) {
        TPage& page = *path.back();
        RequireEntries(page);
        bool matched = false;
        const int position = SearchPage(page, key, search, matched);
        page.SetSearchPosition(position);
        if (page.IsLeaf()) {
            result.Position = position;
            result.Ordinal = ordinal + page.KeysBefore(position);
            result.Matched = matched;
            result.Leaf = std::move(path.back());
            return result;
        }
        // Position 0 means the key sorts before the whole page; the first child is then the only
        // place to go on.
        const int through = std::max(position, 1);
        ordinal += page.KeysBefore(through);
        path.push_back(LoadChild(path, through));
    }
}

// Reverses the count made by FindKey: `wanted` loses the count of each child passed over until it
// is a position in a leaf. With children of 5 and 7 keys, ordinal 8 passes the first, leaving 3,
// and ends at position 3 of the second.
TKeyPosition TIndexTree::FindOrdinal(std::int64_t ordinal) {
    TKeyPosition result;
    TPath path;
    if (TPageRef root = LoadRootPage()) {
        path.push_back(std::move(root));
    } else {
        return result;
    }
    RequireEntries(*path.back());
    // An ordinal out of range is an ordinary miss with an empty result, unlike the count
    // mismatches below, which raise corruption.
    if (ordinal < 1 || ordinal > path.back()->SubtreeTotal())
        return result;
    std::int64_t wanted = ordinal;
    while (true) {
        TPage& page = *path.back();
        RequireEntries(page);
        if (page.IsLeaf()) {
            // The branches promised more keys in this leaf than it holds.
            if (wanted > page.Count())
                file_.RaiseIndexCorrupt();
            result.Position = static_cast<int>(wanted);
            result.Ordinal = ordinal;
            result.Leaf = std::move(path.back());
            return result;
        }
        int position = 1;
        for (;; ++position) {
            const std::int64_t below = page.SubtreeCount(position);
            // A child in the tree has at least one key. A negative count would also make `wanted`
            // grow instead of shrink.
            if (below < 1)
                file_.RaiseIndexCorrupt();
            if (wanted <= below)
                break;
            if (position == page.Count())
                file_.RaiseIndexCorrupt();
            wanted -= below;
        }
        page.SetSearchPosition(position);
        path.push_back(LoadChild(path, position));
    }
}

// Reads the root page alone, as its counts already cover the whole tree.
std::int64_t TIndexTree::KeyCount() {
    const TPageRef root = LoadRootPage();
    return root ? root->SubtreeTotal() : 0;
}

// Does not itself look for an equal key, so a caller that needs unique keys has to check before
// the insert.
void TIndexTree::InsertKey(const std::uint8_t* key, std::int32_t recordNumber) {
    TPath path;
    if (TPageRef root = LoadRootPage()) {
        path.push_back(std::move(root));
    } else {
        // The first key of an index makes a single page that is root and leaf at once.
        TPageRef page = file_.AllocatePage(index_);
        page->SetType(TPageType::RootLeaf);
        page->SetCurrentPosition(0);
        page->InsertAfterCurrent(key);
        page->SetCurrentReference(recordNumber);
        file_.LeafHints(index_).NoteInserted(recordNumber, page->Offset());
        file_.SetRootPage(index_, page->Offset());
        return;
    }
    TLeafHints& hints = file_.LeafHints(index_);
    // Set when the previous insert went to the very end of the index, as happens with rising keys.
    // It lets this descent try the end of each page before searching it.
    bool appending = hints.Appending();
    while (!path.back()->IsLeaf()) {
        TPage& page = *path.back();
        RequireEntries(page);
        // A key below every entry goes into the first child; the page keeps
        // position 0 until the new first key is carried up to it.
        const int point = InsertionPoint(page, key, appending);
        const int through = std::max(point, 1);
        page.SetCurrentPosition(through);
        // Counts the new key on the way down, while the entry it passes through is at hand. Split
        // later replaces the counts of the pages it divides.
        page.SetCurrentCount(page.SubtreeCount(through) + 1);
        page.SetCurrentPosition(point);
        path.push_back(LoadChild(path, through));
    }
    TPage& leaf = *path.back();
    RequireEntries(leaf);
    const int point = InsertionPoint(leaf, key, appending);
    // `point` was taken before the insert, so equality with the count means the key goes last.
    // Without a next leaf, that is also the end of the index.
    hints.NoteAppending(point == leaf.Count() && leaf.Next() == 0);
    leaf.SetCurrentPosition(point);
    leaf.InsertAfterCurrent(key);
    leaf.SetCurrentReference(recordNumber);
    hints.NoteInserted(recordNumber, leaf.Offset());
    // Has to come before any split: it lifts a parent's position from 0 to 1, and ParentOf raises
    // corruption on 0.
    PropagateFirstKey(path, path.size() - 1);
    // A split adds an entry to the parent, which may overfill it in turn, so the check climbs. The
    // break at level 0 keeps the unsigned level from wrapping.
    for (std::size_t level = path.size() - 1; path[level]->Overfull(); --level) {
        Split(path, level);
        if (level == 0)
            break;
    }
}

// While appending, one comparison with the last key replaces the search. The first page where the
// key is not strictly above the last key clears the flag, and the pages below it are searched
// normally.
int TIndexTree::InsertionPoint(const TPage& page, const std::uint8_t* key, bool& appending) const {
    if (appending && order_(page.Key(page.Count()), key) < 0)
        return page.Count();
    appending = false;
    return page.FindInsertionPoint(key, order_);
}

// The parent's current position must still name the page at `level`. Checking the reference as
// well catches a path whose positions have gone out of step before an edit lands on the wrong
// entry.
TPage& TIndexTree::ParentOf(TPath& path, std::size_t level) {
    if (level == 0)
        file_.RaiseIndexCorrupt();
    TPage& parent = *path[level - 1];
    const int position = parent.CurrentPosition();
    if (position < 1 || position > parent.Count() ||
        parent.Reference(position) != path[level]->Offset()) {
        file_.RaiseIndexCorrupt();
    }
    return parent;
}

// Moved tail entries become the first n of `to`. Only leaf entries refer to records, so branches
// have no hints to update. `from` is asked for the kind because in a split `to` has not been given
// its type yet.
void TIndexTree::MoveTail(TPage& from, TPage& to, int n) {
    from.MoveTailTo(to, n);
    if (from.IsLeaf())
        NoteMovedEntries(to, 1, n);
}

// Moved head entries go to the end of `to`, whose count is read after the move: a page of 10 that
// takes in 3 has them at positions 11 to 13.
void TIndexTree::MoveHead(TPage& from, TPage& to, int n) {
    from.MoveHeadTo(to, n);
    if (from.IsLeaf())
        NoteMovedEntries(to, to.Count() - n + 1, to.Count());
}

void TIndexTree::NoteMovedEntries(const TPage& leaf, int first, int last) {
    TLeafHints& hints = file_.LeafHints(index_);
    for (int position = first; position <= last; ++position)
        hints.NoteMoved(leaf.Reference(position), leaf.Offset());
}

// Carries a changed first key up for as long as each page is itself the first child of its parent.
// It stops at the first page whose position is not 1, since the keys above that one do not depend
// on it.
void TIndexTree::PropagateFirstKey(TPath& path, std::size_t level) {
    for (std::size_t l = level; l > 0 && path[l]->CurrentPosition() == 1; --l) {
        TPage& above = *path[l - 1];
        if (above.CurrentPosition() == 0)
            above.SetCurrentPosition(1);
        ParentOf(path, l).ReplaceCurrentKey(path[l]->Key(1));
    }
}

// Leaves the parent's current position on the entry it wrote, which matters to whatever uses the
// path next. The key is skipped when the child's first key has not changed.
void TIndexTree::SetEntry(TPage& page, int position, const TPage& child, bool withKey) {
    page.SetCurrentPosition(position);
    if (withKey)
        page.ReplaceCurrentKey(child.Key(1));
    page.SetCurrentCount(TotalOf(child));
}

void TIndexTree::Split(TPath& path, std::size_t level) {
    TPage& page = *path[level];
    // Both the root flag and the kind are read before SetType below replaces them.
    const bool wasRoot = page.IsRoot();
    const TPageType halves = page.IsLeaf() ? TPageType::Leaf : TPageType::Branch;
    TPageRef right = file_.AllocatePage(index_);
    // The left page keeps the odd entry: 9 entries become 5 and 4.
    MoveTail(page, *right, page.Count() / 2);
    page.SetType(halves);
    right->SetType(halves);
    right->SetPrevious(page.Offset());
    right->SetNext(page.Next());
    // The old right neighbour must point back to the new page, or the sibling chain would skip it
    // when read backwards.
    if (page.Next() != 0)
        file_.LoadStoredPage(index_, page.Next())->SetPrevious(right->Offset());
    page.SetNext(right->Offset());
    right->SetParentOffset(page.ParentOffset());
    // Comes before the parent is touched, because it can still change the right page's first key
    // and both counts.
    if (page.Compressed())
        BalanceCompressedSplit(page, *right);
    // The old root stays as the left half and a new page above both becomes the root, which is how
    // the tree gains a level.
    if (wasRoot) {
        TPageRef root = file_.AllocatePage(index_);
        root->SetType(TPageType::RootBranch);
        root->SetCurrentPosition(0);
        for (const TPage* child : {&page, right.Get()}) {
            root->InsertAfterCurrent(child->Key(1));
            root->SetCurrentReference(child->Offset());
            root->SetCurrentCount(TotalOf(*child));
        }
        file_.SetRootPage(index_, root->Offset());
        page.SetParentOffset(root->Offset());
        right->SetParentOffset(root->Offset());
        return;
    }
    TPage& parent = ParentOf(path, level);
    // The entry still counts both halves, so it is cut to the left one before the right half gets
    // its own entry just after it.
    parent.SetCurrentCount(TotalOf(page));
    parent.InsertAfterCurrent(right->Key(1));
    parent.SetCurrentReference(right->Offset());
    parent.SetCurrentCount(TotalOf(*right));
}

// Halving by number of entries does not ensure that each half fits once encoded, so entries cross
// one at a time until both do. If the receiving page overflows in the process, no split point is
// left to try and corruption is raised.
void TIndexTree::BalanceCompressedSplit(TPage& left, TPage& right) {
    while (left.EncodedSize() > kPageEntryArea) {
        MoveTail(left, right, 1);
        if (right.EncodedSize() > kPageEntryArea)
            file_.RaiseIndexCorrupt();
    }
    while (right.EncodedSize() > kPageEntryArea) {
        MoveHead(right, left, 1);
        if (left.EncodedSize() > kPageEntryArea)
            file_.RaiseIndexCorrupt();
    }
}

void TIndexTree::DeleteKey(const std::uint8_t* key, std::int32_t recordNumber) {
    TPath path = HintedPath(key, recordNumber);
    if (path.empty())
        path = SearchedPath(key);
    // Counts are lowered only once the entry has been found, so a failed lookup leaves them as
    // they were. Both ways of building the path leave each page's position on the entry to lower.
    for (std::size_t level = 0; level + 1 < path.size(); ++level) {
        TPage& page = *path[level];
        page.SetCurrentCount(page.SubtreeCount(page.CurrentPosition()) - 1);
    }
    RemoveEntry(path, path.size() - 1, path.back()->CurrentPosition());
}

TIndexTree::TPath TIndexTree::SearchedPath(const std::uint8_t* key) {
    TPath path;
    if (TPageRef root = LoadRootPage()) {
        path.push_back(std::move(root));
    } else {
        file_.RaiseIndexCorrupt();
    }
    bool matched = false;
    while (true) {
        TPage& page = *path.back();
        RequireEntries(page);
        page.SetCurrentPosition(page.FindExact(key, order_, matched));
        if (page.IsLeaf())
            break;
        path.push_back(LoadChild(path, page.CurrentPosition()));
    }
    // Each level overwrites `matched`, so the leaf has the last word. A key to be deleted is
    // expected to be stored, and its absence counts as corruption.
    if (!matched)
        file_.RaiseIndexCorrupt();
    return path;
}

// Builds the path upwards from the leaf hinted for the record, using cached pages only. Hints and
// parent links may be out of date, so any mismatch returns an empty path and DeleteKey searches
// from the root instead.
TIndexTree::TPath TIndexTree::HintedPath(const std::uint8_t* key, std::int32_t recordNumber) {
    TPageRef leaf =
        file_.LoadCachedPage(index_, file_.LeafHints(index_).Find(recordNumber), TPageUse::Search);
    if (!leaf || !leaf->IsLeaf() || leaf->Freed() || leaf->Count() == 0)
        return {};
    // Each parent comes in while the page below it is searched, and so
    // does the left neighbour, which mostly takes in or gives entries to a
    // leaf the removal leaves underfull.
    file_.PrefetchCachedPage(leaf->ParentOffset(), TPageUse::Climb);
    if (leaf->UnderfullWithoutOne())
        file_.PrefetchCachedPage(leaf->Previous(), TPageUse::Search);
    const int position = leaf->FindEntry(key, recordNumber, order_);
    if (position == 0)
        return {};
    leaf->SetCurrentPosition(position);
    TPath path;
    path.push_back(std::move(leaf));
    while (!path.back()->IsRoot()) {
        if (path.size() >= static_cast<std::size_t>(kMaxTreeDepth))
            return {};
        const TPage& child = *path.back();
        TPageRef parent = file_.LoadCachedPage(index_, child.ParentOffset(), TPageUse::Climb);
        if (!parent || parent->IsLeaf() || parent->Freed())
            return {};
        file_.PrefetchCachedPage(parent->ParentOffset(), TPageUse::Climb);
        // The parent link alone is not enough: the parent must really list the child, and its
        // position there is what later steps use.
        const int entry = parent->PositionOf(child.Offset());
        if (entry == 0)
            return {};
        for (const TPageRef& below : path) {
            if (below.Get() == parent.Get())
                return {};
        }
        parent->SetCurrentPosition(entry);
        path.push_back(std::move(parent));
    }
    // A page marked as root counts only if it is the one the index now starts from.
    if (path.back()->Offset() != file_.RootPage(index_))
        return {};
    // The climb collected the leaf first, while the rest of the code expects the root at level 0.
    std::reverse(path.begin(), path.end());
    return path;
}

void TIndexTree::RemoveEntry(TPath& path, std::size_t level, int position) {
    TPage& page = *path[level];
    page.SetCurrentPosition(position);
    page.RemoveCurrentEntry();
    // An emptied page has no first key to carry up; HandleUnderflow deals with it by a merge, by
    // sharing or by freeing it.
    if (page.Count() > 0 && position == 1)
        PropagateFirstKey(path, level);
    HandleUnderflow(path, level);
}

// Merges remove an entry from the parent through RemoveEntry, which calls this again one level up.
// The climb ends at the root or at a page that is full enough.
void TIndexTree::HandleUnderflow(TPath& path, std::size_t level) {
    TPage& page = *path[level];
    // The root has no minimum fill. It changes only when a leaf root is empty, which leaves the
    // index without pages, or when a branch root is down to one child.
    if (level == 0) {
        if (page.IsLeaf() && page.Count() == 0) {
            file_.FreePage(page);
            file_.SetRootPage(index_, 0);
        } else if (!page.IsLeaf() && page.Count() == 1) {
            CollapseRoot(page);
        }
        return;
    }
    if (!page.Underfull())
        return;
    if (page.Compressed()) {
        UnlinkCompressedLeaf(path, level);
        return;
    }
    const TPage& parent = ParentOf(path, level);
    const int entry = parent.CurrentPosition();
    // The left neighbour is preferred; the right one serves only a first child. An only child has
    // neither, and the check below raises corruption.
    const bool useRight = entry == 1 && entry < parent.Count();
    const std::int32_t partnerOffset = useRight ? page.Next() : page.Previous();
    const int partnerEntry = useRight ? entry + 1 : entry - 1;
    // The sibling link can lead to a page under another parent, so the entry next to this one must
    // refer to the same page. Only then can both entries be corrected in one parent.
    if (partnerOffset == 0 || partnerEntry < 1 || parent.Reference(partnerEntry) != partnerOffset) {
        file_.RaiseIndexCorrupt();
    }
    TPageRef partner = file_.LoadStoredPage(index_, partnerOffset);
    if (partner->IsRoot() || partner->IsLeaf() != page.IsLeaf() || partner.Get() == &page) {
        file_.RaiseIndexCorrupt();
    }
    if (useRight) {
        MergeOrShareWithRight(path, level, *partner);
    } else {
        MergeOrShareWithLeft(path, level, *partner);
    }
}

// The only child takes over as root, one level lower, and loses its links to parent and siblings.
// The index is pointed at it before the old root is freed.
void TIndexTree::CollapseRoot(TPage& root) {
    TPageRef child = file_.LoadStoredPage(index_, root.Reference(1));
    if (child.Get() == &root || child->IsRoot() || child->Freed())
        file_.RaiseIndexCorrupt();
    child->SetType(child->IsLeaf() ? TPageType::RootLeaf : TPageType::RootBranch);
    child->SetParentOffset(0);
    child->SetPrevious(0);
    child->SetNext(0);
    file_.SetRootPage(index_, child->Offset());
    file_.FreePage(root);
}

void TIndexTree::MergeOrShareWithLeft(TPath& path, std::size_t level, TPage& left) {
    TPage& page = *path[level];
    TPage& parent = *path[level - 1];
    const int entry = parent.CurrentPosition();
    const int total = left.Count() + page.Count();
    // Merging needs a total strictly below capacity, so the merged page still has room. With a
    // capacity of 10, 9 entries merge and 10 are shared as 5 and 5.
    if (total < page.Capacity()) {
        MoveHead(page, left, page.Count());
        if (page.Next() != 0) {
            file_.LoadStoredPage(index_, page.Next())->SetPrevious(left.Offset());
        }
        left.SetNext(page.Next());
        file_.FreePage(page);
        // The left page gained entries only at its end, so its key in the parent stands and just
        // the count is renewed.
        SetEntry(parent, entry - 1, left, false);
        RemoveEntry(path, level - 1, entry);
        return;
    }
    // The left page gets the odd entry: 11 are shared as 6 and 5.
    const int keep = (total + 1) / 2;
    if (left.Count() > keep) {
        MoveTail(left, page, left.Count() - keep);
    } else {
        MoveHead(page, left, keep - left.Count());
    }
    // The right-hand page of the pair gained or lost entries at its front, so its key in the
    // parent is renewed too.
    SetEntry(parent, entry, page, true);
    SetEntry(parent, entry - 1, left, false);
}

void TIndexTree::MergeOrShareWithRight(TPath& path, std::size_t level, TPage& right) {
    TPage& page = *path[level];
    TPage& parent = *path[level - 1];
    const int entry = parent.CurrentPosition();
    const int total = page.Count() + right.Count();
    if (total < page.Capacity()) {
        // The page's entries go in front of the right page's, so the right page survives with a
        // new first key.
        MoveTail(page, right, page.Count());
        if (page.Previous() != 0) {
            file_.LoadStoredPage(index_, page.Previous())->SetNext(right.Offset());
        }
        right.SetPrevious(page.Previous());
        file_.FreePage(page);
        SetEntry(parent, entry + 1, right, true);
        // Removing entry 1 moves the right page's entry into first place, and RemoveEntry then
        // carries its key further up.
        RemoveEntry(path, level - 1, entry);
        return;
    }
    const int keep = total / 2;
    if (page.Count() > keep) {
        MoveTail(page, right, page.Count() - keep);
    } else {
        MoveHead(right, page, keep - page.Count());
    }
    // The page keeps its first key unless it had lost every entry; then its
    // entry takes the key it got from the right and carries it up.
    const bool firstKeyMoved = std::memcmp(parent.Key(entry), page.Key(1), page.KeyLength()) != 0;
    SetEntry(parent, entry, page, firstKeyMoved);
    // Must run before the next SetEntry, which moves the parent's position off this page's entry;
    // the climb goes on only from position 1.
    if (firstKeyMoved)
        PropagateFirstKey(path, level - 1);
    SetEntry(parent, entry + 1, right, true);
}

// Takes the page out of the sibling chain and out of its parent. Its entries are not moved
// anywhere, so it must be empty when it gets here.
void TIndexTree::UnlinkCompressedLeaf(TPath& path, std::size_t level) {
    TPage& page = *path[level];
    const int entry = ParentOf(path, level).CurrentPosition();
    if (page.Previous() != 0) {
        file_.LoadStoredPage(index_, page.Previous())->SetNext(page.Next());
    }
    if (page.Next() != 0) {
        file_.LoadStoredPage(index_, page.Next())->SetPrevious(page.Previous());
    }
    file_.FreePage(page);
    RemoveEntry(path, level - 1, entry);
}

}  // namespace qm::engine
