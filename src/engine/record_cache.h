#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/record_buffer.h"

namespace qm::engine {

// The data file's cached record buffers: hashed by record number for
// lookups, sorted only when they are flushed or trimmed in file order, and
// chained by recency for eviction. The cache owns its entries; callers hold
// plain pointers to the entries they have pinned.
class TRecordCache {
public:
    TRecordCache() = default;
    TRecordCache(const TRecordCache&) = delete;
    TRecordCache& operator=(const TRecordCache&) = delete;

    std::size_t Size() const { return entries_.size(); }
    std::size_t Capacity() const { return capacity_; }
    void SetCapacity(std::size_t capacity);
    bool Full() const { return entries_.size() >= capacity_; }

    // The cached buffer of slot `number`, made the most recently used, or
    // nullptr.
    TRecord* Find(std::int32_t number);
    // Adds a buffer as the most recently used; nullptr, and the buffer
    // dropped, when its number is cached already.
    TRecord* Insert(std::unique_ptr<TRecord> record);
    std::unique_ptr<TRecord> Remove(TRecord* record);
    void MakeMostRecent(TRecord* record);

    // The least recently used buffer that is neither dirty nor pinned.
    TRecord* LeastRecentlyUsedClean() const;

    // Entries in record number order.
    std::vector<TRecord*> InNumberOrder() const;
    // Entries from most to least recently used.
    std::vector<TRecord*> InRecencyOrder() const;

    // Empties the cache.
    std::vector<std::unique_ptr<TRecord>> TakeAll();
    // Removes clean, unpinned entries from the highest record number down
    // until no more than `count` entries remain.
    std::vector<std::unique_ptr<TRecord>> TrimTo(std::size_t count);

private:
    void Unlink(TRecord* record);
    void LinkAsMostRecent(TRecord* record);

    using Entries = std::unordered_map<std::int32_t, std::unique_ptr<TRecord>>;

    Entries entries_;
    // The map nodes of removed entries, for the next insert: a full cache
    // removes one entry for every record it takes in, and reusing the node
    // spares an allocation and a free for each.
    std::vector<Entries::node_type> spareNodes_;
    TRecord* mostRecent_ = nullptr;
    TRecord* leastRecent_ = nullptr;
    std::size_t capacity_ = 0;
};

}  // namespace qm::engine
