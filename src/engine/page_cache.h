#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/index_header.h"
#include "engine/page.h"
#include "engine/page_memory.h"

namespace qm::engine {

// What a caller reads of a page it asks for next: the keys, to search them,
// or the references and counts, to climb through the page to its parent.
enum class TPageUse { Search, Climb };

// The decoded pages of one index file: each cached page under its offset
// (a page of the file belongs to one index at a time), and per index
// number a recently-used list and a capacity. Page objects that leave the
// cache go to a pool and are reused before new ones are made. The cache
// only keeps pages; reading and writing them is the index file's job.
//
// The recently-used links live beside the page pointers in one array
// indexed by page number, not in the pages: making a page the most recent
// then touches a few bytes of that small array instead of two other page
// objects scattered over a large cache, which a descent paid for at every
// level.
class TPageCache {
public:
    // Pages per index in normal operation: 96 MB of an index's pages, so
    // that the branch levels and leaves of a large index stay decoded
    // between edits rather than being written out and read back each time
    // (the articles' secondary index at 100,000 articles has about 18,400
    // pages). Memory follows the pages actually used; a small index takes
    // little.
    static constexpr int kNormalCapacity = 24576;
    static constexpr int kCapacityGrowth = 64;
    static constexpr int kEveryPage = 1 << 30;

    // The cached page of the index at `offset`, made the most recent.
    TPage* Find(int index, std::int32_t offset, TPageUse use = TPageUse::Search);
    // The cached page of the index at `offset`, its place in the
    // recently-used list left as it is.
    TPage* Peek(int index, std::int32_t offset);
    // Asks for the cached page at `offset` ahead of its use, if there is one.
    void PrefetchPage(std::int32_t offset, TPageUse use) {
        if (const TSlot* slot = Slot(offset); slot != nullptr && slot->page)
            Prefetch(*slot, use);
    }
    // Whether some other index caches a page at `offset`.
    bool HeldByOtherIndex(int index, std::int32_t offset) const;
    // Whether any index caches a page at `offset`.
    bool HoldsOffset(std::int32_t offset) const;

    // An object for a new page of the index: a pooled or new one while the
    // index is below its capacity, else its least recently used page that
    // is neither changed nor pinned, taken out of the cache. Empty when
    // there is no such page among the `looked` least recently used ones.
    std::unique_ptr<TPage> TakeObject(int index, int looked = kEveryPage);
    void GrowCapacity(int index) { lists_[index].capacity += kCapacityGrowth; }
    // Every index back to `pages` as its capacity, the normal one from now on.
    void SetNormalCapacity(int pages);
    // Caches a page as the most recent of its index; no page may be cached
    // at its offset yet.
    TPage* Insert(std::unique_ptr<TPage> page);
    void Recycle(std::unique_ptr<TPage> page);
    // Takes a cached page out of the cache and frees it; allocates nothing.
    void Discard(TPage* page);

    // Changed, unpinned pages of the given indexes, ordered by offset.
    std::vector<TPage*> ChangedPages(const std::vector<int>& indexes) const;
    // Up to `most` changed, unpinned pages of the index that `writable`
    // accepts, least recently used first.
    template <typename TWritable>
    std::vector<TPage*> OldestChangedPages(int index, std::size_t most, TWritable writable) const {
        std::vector<TPage*> pages;
        for (std::int32_t at = lists_[index].oldest; at != kNoSlot && pages.size() < most;
             at = slots_[static_cast<std::size_t>(at)].newer) {
            TPage* page = slots_[static_cast<std::size_t>(at)].page.get();
            if (page->Changed() && page->PinCount() == 0 && writable(*page))
                pages.push_back(page);
        }
        return pages;
    }

    // Frees every page, changed or not, and gives their memory back.
    void DropAll();
    // Shrinks each index back to the normal capacity, least recently used
    // first, keeping changed and pinned pages.
    void Trim();

    int PageCount(int index) const { return lists_[index].count; }
    int Capacity(int index) const { return lists_[index].capacity; }

private:
    static constexpr std::int32_t kNoSlot = -1;

    // A page number's cached page and its neighbours in its index's
    // recently-used list, and where the page's keys, references and counts
    // were when it came in (only ever a hint: the page may have moved them
    // since).
    struct TSlot {
        std::unique_ptr<TPage> page;
        std::int32_t newer = kNoSlot;
        std::int32_t older = kNoSlot;
        const std::uint8_t* keys = nullptr;
        const std::int32_t* references = nullptr;
        const std::int32_t* counts = nullptr;
        // How far apart the keys' first lines lie and how many to ask for,
        // figured once as the page comes in rather than at every lookup.
        std::uint32_t keyStride = 0;
        std::uint32_t keysToPrefetch = 0;
    };

    struct TIndexPages {
        std::int32_t newest = kNoSlot;
        std::int32_t oldest = kNoSlot;
        int count = 0;
        int capacity = kNormalCapacity;
    };

    // Page objects kept for reuse; those beyond are freed, so that a large
    // cache dropped or trimmed gives its memory back.
    static constexpr std::size_t kPooledObjects = 64;

    // The slot of the page at `offset`; nullptr for an offset that is no
    // page boundary or beyond every cached page.
    TSlot* Slot(std::int32_t offset);
    const TSlot* Slot(std::int32_t offset) const;
    static std::int32_t SlotNumber(const TPage& page) {
        return page.Offset() / static_cast<std::int32_t>(kIndexBlockSize);
    }
    TSlot& At(std::int32_t slot) { return slots_[static_cast<std::size_t>(slot)]; }
    // Asks for the page's object and what `use` reads of it at once: in a
    // large index they are mostly not in the processor's cache, each
    // otherwise a wait of its own. A search reads the leading bytes of the
    // keys; a climb finds the child among the references and changes its
    // count, and reads no key.
    static void Prefetch(const TSlot& slot, TPageUse use);
    void Unlink(TIndexPages& list, std::int32_t slot);
    void LinkNewest(TIndexPages& list, std::int32_t slot);
    std::unique_ptr<TPage> Remove(TPage* page);

    // Before the pages, which give their entries back to it as they go.
    TPageMemory memory_;
    int normalCapacity_ = kNormalCapacity;
    std::array<TIndexPages, kDescriptorSlots> lists_;
    // By offset / kIndexBlockSize: lookups take constant time however many
    // pages a large index keeps cached.
    std::vector<TSlot> slots_;
    std::vector<std::unique_ptr<TPage>> pool_;
};

}  // namespace qm::engine
