#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/record_buffer.h"

namespace qm::engine {

// The data file's cached record buffers: a list sorted by record number
// for lookups and flushing in file order, and a recency chain for
// eviction. The cache owns its entries; callers hold plain pointers to the
// entries they have pinned.
class TRecordCache {
public:
    TRecordCache() = default;
    TRecordCache(const TRecordCache&) = delete;
    TRecordCache& operator=(const TRecordCache&) = delete;

    std::size_t Size() const { return sorted_.size(); }
    std::size_t Capacity() const { return capacity_; }
    void SetCapacity(std::size_t capacity) { capacity_ = capacity; }
    bool Full() const { return sorted_.size() >= capacity_; }

    // The cached buffer of slot `number`, made the most recently used, or
    // nullptr. The last few used entries are looked at before searching.
    TRecord* Find(std::int32_t number);
    // Adds a buffer at its sorted place as the most recently used. Its
    // number must not be cached already.
    TRecord* Insert(std::unique_ptr<TRecord> record);
    std::unique_ptr<TRecord> Remove(TRecord* record);
    void MakeMostRecent(TRecord* record);

    // The least recently used buffer that is neither dirty nor pinned.
    TRecord* LeastRecentlyUsedClean() const;
    // Sorted by record number. A deque, since new records are appended at
    // the high end while the least recently used, at the low end, make
    // room: a vector would move every entry for each of them.
    using TEntries = std::deque<std::unique_ptr<TRecord>>;

    // Entries in record number order.
    const TEntries& InNumberOrder() const { return sorted_; }
    // Entries from most to least recently used.
    std::vector<TRecord*> InRecencyOrder() const;

    // Empties the cache.
    std::vector<std::unique_ptr<TRecord>> TakeAll();
    // Removes clean, unpinned entries from the highest record number down
    // until no more than `count` entries remain.
    std::vector<std::unique_ptr<TRecord>> TrimTo(std::size_t count);

private:
    static constexpr int kRecentLookups = 4;

    TEntries::iterator LowerBound(std::int32_t number);
    // Where a record numbered `number` goes, and where it is: at either end
    // most of the time, found there without a search.
    TEntries::iterator PlaceFor(std::int32_t number);
    TEntries::iterator Position(const TRecord* record);
    void Unlink(TRecord* record);
    void LinkAsMostRecent(TRecord* record);

    TEntries sorted_;
    TRecord* mostRecent_ = nullptr;
    TRecord* leastRecent_ = nullptr;
    std::size_t capacity_ = 0;
};

}  // namespace qm::engine
