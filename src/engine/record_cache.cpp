/*
 * Keeps record buffers in a hash map that owns them and in a recency chain threaded through the
 * buffers themselves. Insert and Remove change both together, so a cached buffer is always in the
 * map and the chain. Its number must not change while it is cached, because the map files it under
 * the number it had on insertion. Insert does not check the capacity: making room first is up to
 * the caller.
 */
#include "engine/record_cache.h"

#include <new>

#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/hashed_entries.h"

namespace qm::engine {

void TRecordCache::SetCapacity(std::size_t capacity) {
    capacity_ = capacity;
    // Buckets for every entry the capacity allows, taken now rather than
    // while records come and go.
    try {
        entries_.reserve(capacity_);
    } catch (const std::bad_alloc&) {
        RaiseCode(kOutOfMemory);
    }
}

TRecord* TRecordCache::Find(std::int32_t number) {
    // The most recent entry already heads the chain, so a repeated lookup skips both hashing and
    // relinking.
    if (mostRecent_ != nullptr && mostRecent_->RecordNumber() == number)
        return mostRecent_;
    const auto found = entries_.find(number);
    if (found == entries_.end())
        return nullptr;
    MakeMostRecent(found->second.get());
    return found->second.get();
}

TRecord* TRecordCache::Insert(std::unique_ptr<TRecord> record) {
    TRecord* entry = record.get();
    if (spareNodes_.empty()) {
        if (!entries_.emplace(entry->RecordNumber(), std::move(record)).second)
            return nullptr;
    } else {
        Entries::node_type node = std::move(spareNodes_.back());
        spareNodes_.pop_back();
        node.key() = entry->RecordNumber();
        node.mapped() = std::move(record);
        auto inserted = entries_.insert(std::move(node));
        if (!inserted.inserted) {
            // The refused buffer is freed, but its node is kept, empty, for the next insert.
            inserted.node.mapped().reset();
            spareNodes_.push_back(std::move(inserted.node));
            return nullptr;
        }
    }
    LinkAsMostRecent(entry);
    return entry;
}

std::unique_ptr<TRecord> TRecordCache::Remove(TRecord* record) {
    const auto found = entries_.find(record->RecordNumber());
    // Another buffer may carry the same number without being the cached one, so the pointer must
    // match too.
    if (found == entries_.end() || found->second.get() != record)
        return nullptr;
    Unlink(record);
    Entries::node_type node = entries_.extract(found);
    std::unique_ptr<TRecord> owned = std::move(node.mapped());
    // The node is kept without its buffer, and only while fewer than capacity_ are spare.
    if (spareNodes_.size() < capacity_)
        spareNodes_.push_back(std::move(node));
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

std::vector<TRecord*> TRecordCache::InNumberOrder() const {
    return EntriesInKeyOrder(entries_);
}

std::vector<std::unique_ptr<TRecord>> TRecordCache::TakeAll() {
    std::vector<std::unique_ptr<TRecord>> all;
    all.reserve(entries_.size());
    for (auto& entry : entries_) {
        // Buffers leave with no links to one another, since their new owner may free them in any
        // order; dirty and pinned ones leave too.
        entry.second->newer_ = nullptr;
        entry.second->older_ = nullptr;
        all.push_back(std::move(entry.second));
    }
    entries_.clear();
    mostRecent_ = nullptr;
    leastRecent_ = nullptr;
    return all;
}

std::vector<std::unique_ptr<TRecord>> TRecordCache::TrimTo(std::size_t count) {
    std::vector<std::unique_ptr<TRecord>> removed;
    if (entries_.size() <= count)
        return removed;
    // The list is a snapshot, so removals do not disturb the walk. With records 1 to 4, 4 dirty
    // and a count of 2, it removes 3 and 2 and leaves 1 and 4. Dirty or pinned entries can keep
    // the size above the count.
    const std::vector<TRecord*> order = InNumberOrder();
    for (auto at = order.rbegin(); at != order.rend() && entries_.size() > count; ++at) {
        TRecord* record = *at;
        if (!record->Dirty() && !record->Pinned())
            removed.push_back(Remove(record));
    }
    return removed;
}

void TRecordCache::Unlink(TRecord* record) {
    if (record->newer_ != nullptr)
        record->newer_->older_ = record->older_;
    if (record->older_ != nullptr)
        record->older_->newer_ = record->newer_;
    // At an end of the chain the neighbour takes over, or nullptr when the record was alone.
    if (mostRecent_ == record)
        mostRecent_ = record->older_;
    if (leastRecent_ == record)
        leastRecent_ = record->newer_;
    record->newer_ = nullptr;
    record->older_ = nullptr;
}

void TRecordCache::LinkAsMostRecent(TRecord* record) {
    // Expects a record that is in no chain, as its old links are overwritten.
    record->older_ = mostRecent_;
    record->newer_ = nullptr;
    if (mostRecent_ != nullptr)
        mostRecent_->newer_ = record;
    mostRecent_ = record;
    if (leastRecent_ == nullptr)
        leastRecent_ = record;
}

}  // namespace qm::engine
