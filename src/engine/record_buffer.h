#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/grow_buffer.h"
#include "engine/record_header.h"

namespace qm::engine {

class TDataFile;

// The image a slot's stored bytes give record `number`: as many bytes as
// both hold, and an active record carries its own number in its link.
void ImageFromSlot(std::span<const std::uint8_t> slot, std::int32_t number,
                   std::span<std::uint8_t> image);
// The same for a slot's bytes read into the image itself.
void SlotIntoImage(std::int32_t number, std::span<std::uint8_t> image);

// The buffer of one record slot: what the record cache holds and what a
// cursor reads and changes. A pinned buffer is in use and is never
// evicted, refreshed from the file or flushed.
class TRecord {
public:
    explicit TRecord(TDataFile& owner) : owner_(owner) {}
    TRecord(const TRecord&) = delete;
    TRecord& operator=(const TRecord&) = delete;

    TDataFile& Owner() const { return owner_; }
    std::int32_t RecordNumber() const { return recordNumber_; }
    bool Dirty() const { return dirty_; }
    void MarkDirty() { dirty_ = true; }
    // Once its bytes have reached the file.
    void MarkClean() { dirty_ = false; }
    int PinCount() const { return pinCount_; }
    bool Pinned() const { return pinCount_ > 0; }
    void Pin() { ++pinCount_; }
    void Unpin();
    void ClearPins() { pinCount_ = 0; }

    // The record image, record size bytes of the owning table.
    std::span<std::uint8_t> Image();
    std::span<const std::uint8_t> Image() const;
    // Scratch space for a sort key while an index is built.
    TGrowBuffer& SortKey() { return sortKey_; }

    // Zeroed image of an active record numbered as this buffer, taking the
    // table's next auto-increment value when asked; clean.
    void InitAsNew(bool takeAutoIncValue);
    // Takes a slot's bytes as read from the file; an active record gets its
    // own number written into it; clean.
    void LoadFromFile(std::span<const std::uint8_t> slot);
    // The slot's bytes as they go to the file.
    void StoreToFile(std::span<std::uint8_t> slot) const;

    RecordHeader Header() const;
    bool IsDeleted() const { return Header().Status == kRecordDeleted; }
    void MarkDeleted();
    // The next slot of the deleted chain; 0 for an active record.
    std::int32_t ChainLink() const;
    void SetChainLink(std::int32_t link);
    std::int32_t AutoIncValue() const { return Header().AutoIncValue; }
    void SetAutoIncValue(std::int32_t value);
    // Renumbers the buffer; an active record's image follows.
    void SetRecordNumber(std::int32_t number);
    // Takes the field areas (everything after the record header) of another
    // image of the same table; dirty.
    void CopyFieldAreasFrom(std::span<const std::uint8_t> image);
    bool SameImage(std::span<const std::uint8_t> image) const;

    // Prepares the buffer to hold slot `number` of its table: clean,
    // unpinned. Its bytes are what it held before until the caller loads
    // the slot into it or clears it: zeroing first would write every byte
    // twice.
    void Reset(std::int32_t number);
    // Zeroes every byte of the buffer.
    void Clear();

private:
    friend class TRecordCache;

    void SetHeader(const RecordHeader& header);

    TDataFile& owner_;
    bool dirty_ = false;
    int pinCount_ = 0;
    std::int32_t recordNumber_ = 0;
    TGrowBuffer image_{kRecordBufferStep};
    TGrowBuffer sortKey_{kSortKeyStep};
    // Recency chain links, kept by the record cache.
    TRecord* newer_ = nullptr;
    TRecord* older_ = nullptr;
};

// Spare record buffers, recycled instead of freed.
class TRecordStack {
public:
    explicit TRecordStack(TDataFile& owner) : owner_(owner) {}

    std::unique_ptr<TRecord> Take();
    void Give(std::unique_ptr<TRecord> record);
    std::size_t Size() const { return spares_.size(); }

private:
    TDataFile& owner_;
    std::vector<std::unique_ptr<TRecord>> spares_;
};

}  // namespace qm::engine
