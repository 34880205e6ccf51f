#include "engine/record_cache.h"

#include <algorithm>
#include <iterator>

namespace qm::engine {

TRecordCache::TEntries::iterator TRecordCache::LowerBound(std::int32_t number) {
    return std::lower_bound(sorted_.begin(), sorted_.end(), number,
                            [](const std::unique_ptr<TRecord>& entry, std::int32_t n) {
                                return entry->RecordNumber() < n;
                            });
}

TRecordCache::TEntries::iterator TRecordCache::PlaceFor(std::int32_t number) {
    if (sorted_.empty() || sorted_.back()->RecordNumber() < number)
        return sorted_.end();
    return LowerBound(number);
}

TRecordCache::TEntries::iterator TRecordCache::Position(const TRecord* record) {
    if (!sorted_.empty() && sorted_.front().get() == record)
        return sorted_.begin();
    auto found = LowerBound(record->RecordNumber());
    while (found != sorted_.end() && found->get() != record)
        ++found;
    return found;
}

TRecord* TRecordCache::Find(std::int32_t number) {
    TRecord* recent = mostRecent_;
    for (int i = 0; i < kRecentLookups && recent != nullptr; ++i, recent = recent->older_) {
        if (recent->RecordNumber() == number) {
            MakeMostRecent(recent);
            return recent;
        }
    }
    const auto found = LowerBound(number);
    if (found == sorted_.end() || (*found)->RecordNumber() != number)
        return nullptr;
    MakeMostRecent(found->get());
    return found->get();
}

TRecord* TRecordCache::Insert(std::unique_ptr<TRecord> record) {
    TRecord* entry = record.get();
    sorted_.insert(PlaceFor(entry->RecordNumber()), std::move(record));
    LinkAsMostRecent(entry);
    return entry;
}

std::unique_ptr<TRecord> TRecordCache::Remove(TRecord* record) {
    const auto found = Position(record);
    if (found == sorted_.end())
        return nullptr;
    Unlink(record);
    std::unique_ptr<TRecord> owned = std::move(*found);
    sorted_.erase(found);
    return owned;
}

void TRecordCache::MakeMostRecent(TRecord* record) {
    if (record == mostRecent_)
        return;
    Unlink(record);
    LinkAsMostRecent(record);
}

TRecord* TRecordCache::LeastRecentlyUsedClean() const {
    for (TRecord* r = leastRecent_; r != nullptr; r = r->newer_) {
        if (!r->Dirty() && !r->Pinned())
            return r;
    }
    return nullptr;
}

std::vector<TRecord*> TRecordCache::InRecencyOrder() const {
    std::vector<TRecord*> order;
    for (TRecord* r = mostRecent_; r != nullptr; r = r->older_)
        order.push_back(r);
    return order;
}

std::vector<std::unique_ptr<TRecord>> TRecordCache::TakeAll() {
    std::vector<std::unique_ptr<TRecord>> all(std::make_move_iterator(sorted_.begin()),
                                              std::make_move_iterator(sorted_.end()));
    sorted_.clear();
    mostRecent_ = nullptr;
    leastRecent_ = nullptr;
    for (auto& record : all) {
        record->newer_ = nullptr;
        record->older_ = nullptr;
    }
    return all;
}

std::vector<std::unique_ptr<TRecord>> TRecordCache::TrimTo(std::size_t count) {
    std::vector<std::unique_ptr<TRecord>> removed;
    for (std::size_t i = sorted_.size(); i-- > 0 && sorted_.size() > count;) {
        TRecord* record = sorted_[i].get();
        if (record->Dirty() || record->Pinned())
            continue;
        Unlink(record);
        removed.push_back(std::move(sorted_[i]));
        sorted_.erase(sorted_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return removed;
}

void TRecordCache::Unlink(TRecord* record) {
    if (record->newer_ != nullptr)
        record->newer_->older_ = record->older_;
    if (record->older_ != nullptr)
        record->older_->newer_ = record->newer_;
    if (mostRecent_ == record)
        mostRecent_ = record->older_;
    if (leastRecent_ == record)
        leastRecent_ = record->newer_;
    record->newer_ = nullptr;
    record->older_ = nullptr;
}

void TRecordCache::LinkAsMostRecent(TRecord* record) {
    record->older_ = mostRecent_;
    record->newer_ = nullptr;
    if (mostRecent_ != nullptr)
        mostRecent_->newer_ = record;
    mostRecent_ = record;
    if (leastRecent_ == nullptr)
        leastRecent_ = record;
}

}  // namespace qm::engine
