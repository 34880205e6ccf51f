#include "engine/page_cache.h"

#include <algorithm>

#include "engine/prefetch.h"

namespace qm::engine {
namespace {

constexpr std::size_t kLine = 64;

}  // namespace

TPageCache::TSlot* TPageCache::Slot(std::int32_t offset) {
    // With 4096-byte blocks, offset 8192 gives slot 2, while 8200 lies inside a page and gives
    // nullptr.
    if (offset < 0 || offset % kIndexBlockSize != 0)
        return nullptr;
    const auto slot = static_cast<std::size_t>(offset / kIndexBlockSize);
    return slot < slots_.size() ? &slots_[slot] : nullptr;
}

const TPageCache::TSlot* TPageCache::Slot(std::int32_t offset) const {
    return const_cast<TPageCache*>(this)->Slot(offset);
}

// Joins the slot's two neighbours to each other; where a neighbour is lacking, the list's own end
// moves instead. With 5, 3, 8 from newest to oldest, unlinking 5 makes 3 the newest. The count is
// left to the caller, since Find relinks the same page at once.
void TPageCache::Unlink(TIndexPages& list, std::int32_t slot) {
    TSlot& s = At(slot);
    (s.newer != kNoSlot ? At(s.newer).older : list.newest) = s.older;
    (s.older != kNoSlot ? At(s.older).newer : list.oldest) = s.newer;
    s.newer = kNoSlot;
    s.older = kNoSlot;
}

// The slot must not be in a list already, or its old neighbours would keep pointing at it. In an
// empty list it becomes the oldest as well.
void TPageCache::LinkNewest(TIndexPages& list, std::int32_t slot) {
    TSlot& s = At(slot);
    s.newer = kNoSlot;
    s.older = list.newest;
    (list.newest != kNoSlot ? At(list.newest).newer : list.oldest) = slot;
    list.newest = slot;
}

TPage* TPageCache::Peek(int index, std::int32_t offset) {
    const TSlot* slot = Slot(offset);
    if (slot == nullptr || !slot->page || slot->page->IndexNumber() != index)
        return nullptr;
    return slot->page.get();
}

void TPageCache::Prefetch(const TSlot& slot, TPageUse use) {
    const auto* object = reinterpret_cast<const char*>(slot.page.get());
    for (std::size_t at = 0; at < sizeof(TPage); at += kLine)
        PrefetchLine(object + at);
    if (use == TPageUse::Climb) {
        PrefetchLine(slot.references);
        PrefetchLine(slot.counts);
        return;
    }
    for (std::uint32_t key = 0; key < slot.keysToPrefetch; ++key)
        PrefetchLine(slot.keys + std::size_t{key} * slot.keyStride);
}

TPage* TPageCache::Find(int index, std::int32_t offset, TPageUse use) {
    const TSlot* found = Slot(offset);
    if (found == nullptr || !found->page)
        return nullptr;
    Prefetch(*found, use);
    TPage* page = found->page.get();
    if (page->IndexNumber() != index)
        return nullptr;
    TIndexPages& list = lists_[index];
    const std::int32_t slot = SlotNumber(*page);
    if (slot != list.newest) {
        Unlink(list, slot);
        LinkNewest(list, slot);
    }
    return page;
}

bool TPageCache::HeldByOtherIndex(int index, std::int32_t offset) const {
    const TSlot* slot = Slot(offset);
    return slot != nullptr && slot->page && slot->page->IndexNumber() != index;
}

bool TPageCache::HoldsOffset(std::int32_t offset) const {
    const TSlot* slot = Slot(offset);
    return slot != nullptr && slot->page;
}

std::unique_ptr<TPage> TPageCache::Remove(TPage* page) {
    const std::int32_t slot = SlotNumber(*page);
    Unlink(lists_[page->IndexNumber()], slot);
    --lists_[page->IndexNumber()].count;
    // The move leaves the slot's pointer null, which is how the lookups recognise an empty slot;
    // its stale key address is then not used.
    return std::move(At(slot).page);
}

std::unique_ptr<TPage> TPageCache::TakeObject(int index, int looked) {
    TIndexPages& list = lists_[index];
    if (list.count < list.capacity) {
        if (pool_.empty())
            return std::make_unique<TPage>(&memory_);
        auto page = std::move(pool_.back());
        pool_.pop_back();
        return page;
    }
    for (std::int32_t at = list.oldest; at != kNoSlot && looked > 0; at = At(at).newer, --looked) {
        TPage* page = At(at).page.get();
        if (!page->Changed() && page->PinCount() == 0)
            return Remove(page);
    }
    return nullptr;
}

TPage* TPageCache::Insert(std::unique_ptr<TPage> page) {
    const std::int32_t slot = SlotNumber(*page);
    const auto needed = static_cast<std::size_t>(slot) + 1;
    if (needed > slots_.size())
        slots_.resize(std::max(needed, 2 * slots_.size()));
    TPage* raw = page.get();
    TSlot& s = At(slot);
    s.page = std::move(page);
    s.keys = raw->KeyArea();
    s.references = raw->ReferenceArea();
    s.counts = raw->CountArea();
    // Where each key starts, up to what a page holds; short keys lie close
    // together and their first lines bring many. More requests than the
    // processor keeps in flight would only stall it.
    constexpr int kMostKeys = 10;
    s.keyStride = static_cast<std::uint32_t>(std::max(raw->KeyLength(), kLine));
    s.keysToPrefetch =
        static_cast<std::uint32_t>(std::min(kMostKeys, LeafCapacity(raw->KeyLength())));
    TIndexPages& list = lists_[raw->IndexNumber()];
    ++list.count;
    LinkNewest(list, slot);
    return raw;
}

void TPageCache::Recycle(std::unique_ptr<TPage> page) {
    // A pooled object must not go on keeping into a change's journal.
    page->StopKeeping();
    if (pool_.size() < kPooledObjects)
        pool_.push_back(std::move(page));
}

// Evicts nothing by itself; an index above the new capacity shrinks when Trim runs.
void TPageCache::SetNormalCapacity(int pages) {
    normalCapacity_ = pages;
    for (TIndexPages& list : lists_)
        list.capacity = pages;
}

void TPageCache::Discard(TPage* page) {
    Remove(page);
}

// An index named twice in `indexes` has its pages listed twice.
std::vector<TPage*> TPageCache::ChangedPages(const std::vector<int>& indexes) const {
    std::vector<TPage*> pages;
    for (const int index : indexes) {
        for (std::int32_t at = lists_[index].newest; at != kNoSlot;
             at = slots_[static_cast<std::size_t>(at)].older) {
            TPage* page = slots_[static_cast<std::size_t>(at)].page.get();
            if (page->Changed() && page->PinCount() == 0)
                pages.push_back(page);
        }
    }
    std::sort(pages.begin(), pages.end(),
              [](const TPage* a, const TPage* b) { return a->Offset() < b->Offset(); });
    return pages;
}

void TPageCache::DropAll() {
    slots_.clear();
    pool_.clear();
    memory_.Release();
    for (TIndexPages& list : lists_) {
        list.newest = kNoSlot;
        list.oldest = kNoSlot;
        list.count = 0;
    }
}

void TPageCache::Trim() {
    for (TIndexPages& list : lists_) {
        list.capacity = normalCapacity_;
        std::int32_t at = list.oldest;
        while (at != kNoSlot && list.count > normalCapacity_) {
            // Read before Remove, which resets the slot's links; afterwards the walk would end at
            // the first page removed.
            const std::int32_t newer = At(at).newer;
            TPage* page = At(at).page.get();
            if (!page->Changed() && page->PinCount() == 0)
                Recycle(Remove(page));
            at = newer;
        }
    }
}

}  // namespace qm::engine
