#pragma once

#include <cstdint>
#include <vector>

#include "table/record_buffer.h"

namespace qm::table {

// A buffered row of an engine table: the record image as the cursor reads
// and writes it.
struct TEngineRecordBuffer : TRecordBuffer {
    explicit TEngineRecordBuffer(std::size_t recordSize) : Image(recordSize, 0) {}
    std::vector<std::uint8_t> Image;
};

// A key for a search or a range bound: the key fields' values placed in a
// record image, whether the key was set, and how many leading key fields it
// names. Two keys are the same when all three agree byte for byte.
struct TKeyBuffer : TEngineRecordBuffer {
    using TEngineRecordBuffer::TEngineRecordBuffer;

    bool Modified = false;
    std::int32_t FieldCount = 0;

    // Back to no key: flags cleared, image zeroed.
    void Reset();
    void CopyKeyFrom(const TKeyBuffer& other);
    bool SameKeyAs(const TKeyBuffer& other) const;
};

}  // namespace qm::table
