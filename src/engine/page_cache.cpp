#include "engine/page_cache.h"

#include <algorithm>

namespace qm::engine {

std::vector<std::unique_ptr<TPage>>::const_iterator TPageCache::LowerBound(const TIndexPages& list,
                                                                           std::int32_t offset) {
    return std::lower_bound(
        list.byOffset.begin(), list.byOffset.end(), offset,
        [](const std::unique_ptr<TPage>& page, std::int32_t o) { return page->Offset() < o; });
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

TPage* TPageCache::Find(int index, std::int32_t offset) {
    TIndexPages& list = lists_[index];
    TPage* page = nullptr;
    if (list.newest && list.newest->Offset() == offset) {
        page = list.newest;
    } else if (list.newest && list.newest->older_ && list.newest->older_->Offset() == offset) {
        page = list.newest->older_;
    } else {
        const auto found = LowerBound(list, offset);
        if (found == list.byOffset.end() || (*found)->Offset() != offset)
            return nullptr;
        page = found->get();
    }
    if (page != list.newest) {
        Unlink(list, page);
        LinkNewest(list, page);
    }
    return page;
}

bool TPageCache::HeldByOtherIndex(int index, std::int32_t offset) const {
    for (int other = 0; other < kDescriptorSlots; ++other) {
        if (other == index)
            continue;
        const auto found = LowerBound(lists_[other], offset);
        if (found != lists_[other].byOffset.end() && (*found)->Offset() == offset)
            return true;
    }
    return false;
}

std::unique_ptr<TPage> TPageCache::Remove(TIndexPages& list, TPage* page) {
    Unlink(list, page);
    const auto found = LowerBound(list, page->Offset());
    auto owned = std::move(list.byOffset[static_cast<std::size_t>(found - list.byOffset.begin())]);
    list.byOffset.erase(found);
    return owned;
}

std::unique_ptr<TPage> TPageCache::TakeObject(int index) {
    TIndexPages& list = lists_[index];
    if (static_cast<int>(list.byOffset.size()) < list.capacity) {
        if (pool_.empty())
            return std::make_unique<TPage>();
        auto page = std::move(pool_.back());
        pool_.pop_back();
        return page;
    }
    for (TPage* page = list.oldest; page != nullptr; page = page->newer_) {
        if (!page->Changed() && page->PinCount() == 0)
            return Remove(list, page);
    }
    return nullptr;
}

TPage* TPageCache::Insert(std::unique_ptr<TPage> page) {
    TIndexPages& list = lists_[page->IndexNumber()];
    TPage* raw = page.get();
    const auto at = LowerBound(list, raw->Offset());
    list.byOffset.insert(at, std::move(page));
    LinkNewest(list, raw);
    return raw;
}

void TPageCache::Recycle(std::unique_ptr<TPage> page) {
    pool_.push_back(std::move(page));
}

void TPageCache::Discard(TPage* page) {
    Remove(lists_[page->IndexNumber()], page);
}

std::vector<TPage*> TPageCache::ChangedPages(const std::vector<int>& indexes) const {
    std::vector<TPage*> pages;
    for (const int index : indexes) {
        for (const auto& page : lists_[index].byOffset) {
            if (page->Changed() && page->PinCount() == 0)
                pages.push_back(page.get());
        }
    }
    std::sort(pages.begin(), pages.end(),
              [](const TPage* a, const TPage* b) { return a->Offset() < b->Offset(); });
    return pages;
}

void TPageCache::DropAll() {
    for (TIndexPages& list : lists_) {
        for (auto& page : list.byOffset) {
            page->newer_ = nullptr;
            page->older_ = nullptr;
            pool_.push_back(std::move(page));
        }
        list.byOffset.clear();
        list.newest = nullptr;
        list.oldest = nullptr;
    }
}

void TPageCache::Trim() {
    for (TIndexPages& list : lists_) {
        list.capacity = kInitialCapacity;
        TPage* page = list.oldest;
        while (page != nullptr && static_cast<int>(list.byOffset.size()) > kInitialCapacity) {
            TPage* newer = page->newer_;
            if (!page->Changed() && page->PinCount() == 0)
                Recycle(Remove(list, page));
            page = newer;
        }
    }
}

}  // namespace qm::engine
