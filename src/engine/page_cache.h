#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/index_header.h"
#include "engine/page.h"

namespace qm::engine {

// The decoded pages of one index file, per index number: a list sorted by
// offset and a recently-used list. Page objects that leave the cache go to a
// pool and are reused before new ones are made. The cache only keeps pages;
// reading and writing them is the index file's job.
class TPageCache {
public:
    static constexpr int kInitialCapacity = 15;
    static constexpr int kCapacityGrowth = 64;

    // The cached page of the index at `offset`, made the most recent; the
    // two most recent pages are looked at before the sorted list.
    TPage* Find(int index, std::int32_t offset);
    // Whether some other index caches a page at `offset`.
    bool HeldByOtherIndex(int index, std::int32_t offset) const;

    // An object for a new page of the index: a pooled or new one while the
    // index is below its capacity, else its least recently used page that
    // is neither changed nor pinned, taken out of the cache. Empty when
    // there is no such page.
    std::unique_ptr<TPage> TakeObject(int index);
    void GrowCapacity(int index) { lists_[index].capacity += kCapacityGrowth; }
    // Caches a page as the most recent of its index.
    TPage* Insert(std::unique_ptr<TPage> page);
    void Recycle(std::unique_ptr<TPage> page);
    // Takes a cached page out of the cache and frees it; allocates nothing.
    void Discard(TPage* page);

    // Changed, unpinned pages of the given indexes, ordered by offset.
    std::vector<TPage*> ChangedPages(const std::vector<int>& indexes) const;

    // Sends every page to the pool, changed or not.
    void DropAll();
    // Shrinks each index back to its initial capacity, least recently used
    // first, keeping changed and pinned pages.
    void Trim();

    int PageCount(int index) const { return static_cast<int>(lists_[index].byOffset.size()); }
    int Capacity(int index) const { return lists_[index].capacity; }

private:
    struct TIndexPages {
        std::vector<std::unique_ptr<TPage>> byOffset;
        TPage* newest = nullptr;
        TPage* oldest = nullptr;
        int capacity = kInitialCapacity;
    };

    static std::vector<std::unique_ptr<TPage>>::const_iterator LowerBound(const TIndexPages& list,
                                                                          std::int32_t offset);
    static void Unlink(TIndexPages& list, TPage* page);
    static void LinkNewest(TIndexPages& list, TPage* page);
    std::unique_ptr<TPage> Remove(TIndexPages& list, TPage* page);

    std::array<TIndexPages, kDescriptorSlots> lists_;
    std::vector<std::unique_ptr<TPage>> pool_;
};

}  // namespace qm::engine
