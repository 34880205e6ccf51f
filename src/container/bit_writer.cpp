/*
 * Gathers bit fields into bytes and passes them through a fixed buffer to the stream. Finish must
 * come last, since the tail stays here until then.
 */
#include "container/bit_writer.h"

namespace qm::container::lzh {

void TBitWriter::Write(unsigned count, std::uint32_t value) {
    if (count == 0) {
        return;
    }
    const std::uint64_t mask = (std::uint64_t{1} << count) - 1;
    pending_ = (pending_ << count) | (value & mask);
    pendingCount_ += count;
    // Writing 101 and then 0000001 leaves ten bits pending: 10100000 goes out and 01 waits.
    while (pendingCount_ >= 8) {
        pendingCount_ -= 8;
        PutByte(static_cast<std::uint8_t>(pending_ >> pendingCount_));
    }
    pending_ &= (std::uint64_t{1} << pendingCount_) - 1;
}

void TBitWriter::Finish() {
    if (pendingCount_ > 0) {
        Write(8 - pendingCount_, 0);
    }
    FlushBuffer();
}

void TBitWriter::PutByte(std::uint8_t byte) {
    if (used_ == buffer_.size()) {
        FlushBuffer();
    }
    buffer_[used_++] = byte;
}

void TBitWriter::FlushBuffer() {
    output_.Write(buffer_.data(), used_);
    used_ = 0;
}

}  // namespace qm::container::lzh
