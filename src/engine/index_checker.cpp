/*
 * Walks every index of an index file from its root page and gathers what is wrong as lines of
 * text, along with each index's key count. A recursive visit checks each page and its entries
 * against the children, and records the pages of every level for a later check of sibling links.
 * The free-page chain is followed last. All indexes share one map of pages reached, so a page used
 * twice is reported even when two different indexes hold it.
 */
#include "engine/index_checker.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "engine/engine_error.h"
#include "engine/index_tree.h"

namespace qm::engine {
namespace {

// A page and the sibling links it stores, kept until its whole level is known.
struct TLinks {
    std::int32_t Offset = 0;
    std::int32_t Previous = 0;
    std::int32_t Next = 0;
};

// What the walk found below a page, for comparison with the key and count its parent's entry
// states.
struct TSubtree {
    std::int64_t Keys = 0;
    std::vector<std::uint8_t> FirstKey;
};

// Serves for one index and one run, since the levels, last leaf key and leaf depth build up during
// the walk.
class TIndexWalk {
public:
    TIndexWalk(TIndexFile& file, int index, std::vector<bool>& seen,
               std::vector<std::string>& problems)
        : file_(file),
          index_(index),
          order_(KeyOrderFor(file.Descriptor(index))),
          seen_(seen),
          problems_(problems) {}

    // The tree goes first because the sibling check needs the levels it records, and a free page
    // that is also in the tree then shows up as reached twice. An engine error ends this index's
    // walk as a problem line; if it came from the tree visit, the count returned is 0.
    std::int64_t Run() {
        std::int64_t keys = 0;
        try {
            if (const std::int32_t root = file_.RootPage(index_); root != 0) {
                keys = Visit(root, 0).Keys;
                CheckSiblingLinks();
            }
            CheckFreeChain();
        } catch (const EEngineError& error) {
            Problem(0, std::string("walk stopped: ") + error.what());
        }
        return keys;
    }

private:
    void Problem(std::int32_t offset, std::string_view what) {
        std::string line = "index " + std::to_string(index_);
        if (offset != 0)
            line += ", page " + std::to_string(offset);
        problems_.push_back(line + ": " + std::string(what));
    }

    // The offset is tested before it is used to index seen_. Refusing a page already reached also
    // keeps a looping tree or chain from being followed again.
    bool Claim(std::int32_t offset) {
        if (!file_.IsPageOffset(offset)) {
            Problem(offset, "not a page of the file");
            return false;
        }
        const auto page = static_cast<std::size_t>(offset / kIndexBlockSize);
        if (seen_[page]) {
            Problem(offset, "reached more than once");
            return false;
        }
        seen_[page] = true;
        return true;
    }

    void CheckPageShape(const TPage& page, std::size_t depth) {
        const bool root = depth == 0;
        if (page.IsRoot() != root)
            Problem(page.Offset(), "page type does not fit its level");
        if (page.IsLeaf()) {
            // The first leaf reached sets the depth that all the others must share.
            if (leafDepth_ < 0)
                leafDepth_ = static_cast<int>(depth);
            if (leafDepth_ != static_cast<int>(depth))
                Problem(page.Offset(), "leaf off level");
        }
        // A root leaf needs one key and an inner root two entries, as one child would make the
        // level pointless. Other pages must be at least half full, so a capacity of 9 asks for 4,
        // but a compressed page needs only one entry.
        const int least = root                ? (page.IsLeaf() ? 1 : 2)
                          : page.Compressed() ? 1
                                              : page.Capacity() / 2;
        if (page.Count() < least)
            Problem(page.Offset(), "too few entries");
        if (page.Overfull())
            Problem(page.Offset(), "too many entries");
        // Entries are numbered from 1. The check stops at the first bad pair, so a page adds at
        // most one line here.
        for (int i = 1; i < page.Count(); ++i) {
            if (!RisingOrder(page.Key(i), page.Key(i + 1), page.Offset()))
                break;
        }
    }

    // Every key is distinct: a non-unique index carries the auto-increment
    // value in its keys, and keys are found and removed by their bytes alone,
    // so of two equal keys a delete could take the other record's.
    bool RisingOrder(const std::uint8_t* before, const std::uint8_t* after, std::int32_t offset) {
        const int order = order_(before, after);
        if (order < 0)
            return true;
        Problem(offset, order > 0 ? "keys out of order" : "a key repeated");
        return false;
    }

    // Leaves are visited from left to right, so comparing each first key with the previous leaf's
    // last one extends the order check across page borders.
    void CheckLeafOrder(const TPage& leaf) {
        if (leaf.Count() == 0)
            return;
        const std::size_t k = leaf.KeyLength();
        if (!lastLeafKey_.empty())
            RisingOrder(lastLeafKey_.data(), leaf.Key(1), leaf.Offset());
        // Copied, because the page it comes from is not held until the next leaf is visited.
        lastLeafKey_.assign(leaf.Key(leaf.Count()), leaf.Key(leaf.Count()) + k);
    }

    TSubtree Visit(std::int32_t offset, std::size_t depth) {
        TSubtree result;
        if (depth >= static_cast<std::size_t>(kMaxTreeDepth)) {
            Problem(offset, "tree deeper than any real one");
            return result;
        }
        // A page that cannot be claimed returns no first key, which makes the parent skip its
        // comparisons.
        if (!Claim(offset))
            return result;
        TPageRef page = file_.LoadStoredPage(index_, offset);
        CheckPageShape(*page, depth);
        if (levels_.size() <= depth)
            levels_.resize(depth + 1);
        levels_[depth].push_back(TLinks{offset, page->Previous(), page->Next()});
        const std::size_t k = page->KeyLength();
        if (page->Count() > 0)
            result.FirstKey.assign(page->Key(1), page->Key(1) + k);
        if (page->IsLeaf()) {
            CheckLeafOrder(*page);
            result.Keys = page->Count();
            return result;
        }
        for (int i = 1; i <= page->Count(); ++i) {
            const TSubtree child = Visit(page->Reference(i), depth + 1);
            result.Keys += child.Keys;
            if (child.FirstKey.empty())
                continue;
            // Compared byte for byte rather than by key order: the parent must hold an exact copy
            // of the child's first key.
            if (std::memcmp(child.FirstKey.data(), page->Key(i), k) != 0) {
                Problem(offset, "entry " + std::to_string(i) + " key differs from its child's");
            }
            // An inner entry states how many leaf keys lie below it: over two leaves of 5 and 7
            // keys it must say 12.
            if (child.Keys != page->SubtreeCount(i)) {
                Problem(offset, "entry " + std::to_string(i) + " counts " +
                                    std::to_string(page->SubtreeCount(i)) + " keys, child has " +
                                    std::to_string(child.Keys));
            }
        }
        return result;
    }

    // Each level lists its pages from left to right, so the neighbours in the list are what the
    // stored links must name, with 0 at either end. For pages A, B and C, B must link to A and C,
    // and C's next link must be 0.
    void CheckSiblingLinks() {
        for (const std::vector<TLinks>& level : levels_) {
            for (std::size_t i = 0; i < level.size(); ++i) {
                const std::int32_t previous = i > 0 ? level[i - 1].Offset : 0;
                const std::int32_t next = i + 1 < level.size() ? level[i + 1].Offset : 0;
                if (level[i].Previous != previous)
                    Problem(level[i].Offset, "wrong previous link");
                if (level[i].Next != next)
                    Problem(level[i].Offset, "wrong next link");
            }
        }
    }

    void CheckFreeChain() {
        std::int32_t offset = file_.Descriptor(index_).FreePage;
        for (std::int32_t steps = 0; offset != 0; ++steps) {
            // A chain that comes back to a page fails the claim, and the step count bounds the
            // walk as well.
            if (steps > file_.PageCount() || !Claim(offset)) {
                Problem(offset, "free-page chain loops or leaves the file");
                return;
            }
            offset = file_.FreePageLink(index_, offset);
        }
    }

    TIndexFile& file_;
    int index_;
    TKeyOrder order_;
    // By page number (offset / kIndexBlockSize), over every index.
    std::vector<bool>& seen_;
    std::vector<std::string>& problems_;
    // By depth, with the root's level first.
    std::vector<std::vector<TLinks>> levels_;
    std::vector<std::uint8_t> lastLeafKey_;
    int leafDepth_ = -1;
};

}  // namespace

TIndexCheckResult CheckIndexFile(TIndexFile& file) {
    TIndexCheckResult result;
    // One more than the page count, so that a page number equal to the count still has a place.
    std::vector<bool> seen(static_cast<std::size_t>(file.PageCount()) + 1, false);
    std::vector<int> indexes;
    // Slots with a key length of 0 are not walked. The loop stops short of kRecordStateIndex,
    // which is added once afterwards whatever its descriptor says.
    for (int i = 0; i <= file.SecondaryIndexCount() && i < kRecordStateIndex; ++i) {
        if (file.Descriptor(i).KeyLength != 0)
            indexes.push_back(i);
    }
    indexes.push_back(kRecordStateIndex);
    for (const int index : indexes) {
        result.KeyCounts[index] = TIndexWalk(file, index, seen, result.Problems).Run();
    }
    return result;
}

}  // namespace qm::engine
