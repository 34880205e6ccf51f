#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "engine/grow_buffer.h"

namespace qm::engine {

class TBlobFile;
class TChangeCheck;

// One blob value of one record while a cursor has it open: the whole value
// in memory, and where its chain starts in the blob file.
class TBlobBuffer {
public:
    // The value of field `fieldNumber` of record `recordNumber`, stored in
    // the chain at `firstBlock` (0 for none) with `stamp`, as the record's
    // slot holds them. `cursor` is asked about changes by others while the
    // value is read; it may be null.
    TBlobBuffer(TBlobFile& file, TChangeCheck* cursor, std::int32_t fieldNumber,
                std::int32_t recordNumber, std::int32_t firstBlock, std::int32_t stamp);

    // Loads the stored value. A chain stamped otherwise raises 8708, one that
    // ends before the stored length 8711, a broken one 8963.
    void ReadBlob();
    // Stores the value under `stamp`, rewriting the existing chain in place
    // and freeing what it no longer needs. A value of length 0 is freed
    // instead.
    void WriteBlob(std::int32_t stamp);
    // Frees the stored chain; the first block becomes 0.
    void FreeBlob();
    // Gives the value `length` bytes (new bytes are zero); 0 or less empties
    // it.
    void ResizeBlob(std::int64_t length);

    // Copies up to `count` bytes from `position` on and returns how many
    // there were.
    std::int64_t CopyOut(std::int64_t position, std::int64_t count, std::uint8_t* out) const;
    // Puts `bytes` at `position`, growing the value when it is shorter.
    void CopyIn(std::int64_t position, std::span<const std::uint8_t> bytes);

    std::int64_t Length() const { return length_; }
    std::span<const std::uint8_t> Bytes() const;
    std::int32_t FirstBlock() const { return firstBlock_; }
    std::int32_t Stamp() const { return stamp_; }
    std::int32_t FieldNumber() const { return fieldNumber_; }
    std::int32_t RecordNumber() const { return recordNumber_; }
    void SetRecordNumber(std::int32_t recordNumber) { recordNumber_ = recordNumber; }
    // Changed since it was read or stored.
    bool IsDirty() const { return dirty_; }

    // Where the value is stored and whether it changed since: all that
    // storing it changes in the buffer, kept to be put back when a post
    // fails.
    struct TPlace {
        std::int32_t FirstBlock = 0;
        std::int32_t Stamp = 0;
        std::int32_t RecordNumber = 0;
        bool Dirty = false;
    };
    TPlace Place() const { return {firstBlock_, stamp_, recordNumber_, dirty_}; }
    void ReturnTo(const TPlace& place);

private:
    // False when the cursor saw changes by others and the read must start
    // over.
    bool TryReadBlob();
    void SetLength(std::int64_t length);

    TBlobFile& file_;
    TChangeCheck* cursor_;
    std::int32_t fieldNumber_;
    std::int32_t recordNumber_;
    std::int32_t firstBlock_;
    std::int32_t stamp_;
    TGrowBuffer bytes_{kBlobValueStep};
    std::int64_t length_ = 0;
    bool dirty_ = false;
};

// Stores the changed values of one record at post time. Each value longer
// than 0 takes a new stamp from `nextStamp`; an emptied value is freed and
// keeps its old stamp. Buffers of different records raise 8963 before
// anything is stored.
void PostBlobBuffers(TBlobFile& file, std::span<TBlobBuffer* const> buffers,
                     const std::function<std::int32_t()>& nextStamp);

}  // namespace qm::engine
