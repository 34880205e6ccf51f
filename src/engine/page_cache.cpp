#include "engine/page_cache.h"

#include <algorithm>

namespace qm::engine {

std::unique_ptr<TPage>* TPageCache::Slot(std::int32_t offset) {
    if (offset < 0 || offset % kIndexBlockSize != 0)
        return nullptr;
    const auto slot = static_cast<std::size_t>(offset / kIndexBlockSize);
    return slot < byOffset_.size() ? &byOffset_[slot] : nullptr;
}

const std::unique_ptr<TPage>* TPageCache::Slot(std::int32_t offset) const {
    return const_cast<TPageCache*>(this)->Slot(offset);
}

void TPageCache::Unlink(TIndexPages& list, TPage* page) {
    (page->newer_ ? page->newer_->older_ : list.newest) = page->older_;
    (page->older_ ? page->older_->newer_ : list.oldest) = page->newer_;
    page->newer_ = nullptr;
    page->older_ = nullptr;
}

void TPageCache::LinkNewest(TIndexPages& list, TPage* page) {
    page->newer_ = nullptr;
    page->older_ = list.newest;
    (list.newest ? list.newest->newer_ : list.oldest) = page;
    list.newest = page;
}

TPage* TPageCache::Peek(int index, std::int32_t offset) {
    const std::unique_ptr<TPage>* slot = Slot(offset);
    if (slot == nullptr || !*slot || (*slot)->IndexNumber() != index)
        return nullptr;
    return slot->get();
}

TPage* TPageCache::Find(int index, std::int32_t offset) {
    TPage* page = Peek(index, offset);
    if (page == nullptr)
        return nullptr;
    TIndexPages& list = lists_[index];
    if (page != list.newest) {
        Unlink(list, page);
        LinkNewest(list, page);
    }
    return page;
}

bool TPageCache::HeldByOtherIndex(int index, std::int32_t offset) const {
    const std::unique_ptr<TPage>* slot = Slot(offset);
    return slot != nullptr && *slot && (*slot)->IndexNumber() != index;
}

bool TPageCache::HoldsOffset(std::int32_t offset) const {
    const std::unique_ptr<TPage>* slot = Slot(offset);
    return slot != nullptr && *slot;
}

std::unique_ptr<TPage> TPageCache::Remove(TPage* page) {
    Unlink(lists_[page->IndexNumber()], page);
    --lists_[page->IndexNumber()].count;
    return std::move(*Slot(page->Offset()));
}

std::unique_ptr<TPage> TPageCache::TakeObject(int index, int looked) {
    TIndexPages& list = lists_[index];
    if (list.count < list.capacity) {
        if (pool_.empty())
            return std::make_unique<TPage>();
        auto page = std::move(pool_.back());
        pool_.pop_back();
        return page;
    }
    for (TPage* page = list.oldest; page != nullptr && looked > 0; page = page->newer_, --looked) {
        if (!page->Changed() && page->PinCount() == 0)
            return Remove(page);
    }
    return nullptr;
}

TPage* TPageCache::Insert(std::unique_ptr<TPage> page) {
    const auto slot = static_cast<std::size_t>(page->Offset() / kIndexBlockSize);
    if (slot >= byOffset_.size())
        byOffset_.resize(std::max(slot + 1, 2 * byOffset_.size()));
    TPage* raw = page.get();
    byOffset_[slot] = std::move(page);
    TIndexPages& list = lists_[raw->IndexNumber()];
    ++list.count;
    LinkNewest(list, raw);
    return raw;
}

void TPageCache::Recycle(std::unique_ptr<TPage> page) {
    // A pooled object must not go on keeping into a change's journal.
    page->StopKeeping();
    if (pool_.size() < kPooledObjects)
        pool_.push_back(std::move(page));
}

void TPageCache::SetNormalCapacity(int pages) {
    normalCapacity_ = pages;
    for (TIndexPages& list : lists_)
        list.capacity = pages;
}

void TPageCache::Discard(TPage* page) {
    Remove(page);
}

std::vector<TPage*> TPageCache::ChangedPages(const std::vector<int>& indexes) const {
    std::vector<TPage*> pages;
    for (const int index : indexes) {
        for (TPage* page = lists_[index].newest; page != nullptr; page = page->older_) {
            if (page->Changed() && page->PinCount() == 0)
                pages.push_back(page);
        }
    }
    std::sort(pages.begin(), pages.end(),
              [](const TPage* a, const TPage* b) { return a->Offset() < b->Offset(); });
    return pages;
}

void TPageCache::DropAll() {
    for (auto& slot : byOffset_) {
        if (!slot)
            continue;
        slot->newer_ = nullptr;
        slot->older_ = nullptr;
        Recycle(std::move(slot));
    }
    byOffset_.clear();
    for (TIndexPages& list : lists_) {
        list.newest = nullptr;
        list.oldest = nullptr;
        list.count = 0;
    }
}

void TPageCache::Trim() {
    for (TIndexPages& list : lists_) {
        list.capacity = normalCapacity_;
        TPage* page = list.oldest;
        while (page != nullptr && list.count > normalCapacity_) {
            TPage* newer = page->newer_;
            if (!page->Changed() && page->PinCount() == 0)
                Recycle(Remove(page));
            page = newer;
        }
    }
}

}  // namespace qm::engine
