#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "container/memory_stream.h"

namespace qm::container::lzh {

// Packs bit fields most significant bit first and appends the bytes to a
// stream through a fixed buffer, so a large output never needs a second copy.
class TBitWriter {
public:
    explicit TBitWriter(TMemoryStream& output) : output_(output) {}
    TBitWriter(const TBitWriter&) = delete;
    TBitWriter& operator=(const TBitWriter&) = delete;

    // Writes the low `count` bits of value (count at most 32).
    void Write(unsigned count, std::uint32_t value);
    // Completes the last byte with zero bits and hands everything to the stream.
    void Finish();

private:
    void PutByte(std::uint8_t byte);
    void FlushBuffer();

    TMemoryStream& output_;
    std::uint64_t pending_ = 0;
    unsigned pendingCount_ = 0;
    std::array<std::uint8_t, 8192> buffer_{};
    std::size_t used_ = 0;
};

}  // namespace qm::container::lzh
