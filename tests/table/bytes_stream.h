/*
 * Keeps a stream's contents in a public byte vector, so a test can supply an image or inspect what
 * was written. Reads, writes and seeks share one position, which starts at zero.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "table/stream.h"

namespace qm::table::testing {

// A stream over a byte vector, as callers hand table images in and out.
class TBytesStream : public TStream {
public:
    TBytesStream() = default;
    explicit TBytesStream(std::vector<std::uint8_t> bytes) : Bytes(std::move(bytes)) {}

    std::int32_t Read(void* buffer, std::int32_t count) override {
        // A position past the end leaves nothing to read instead of a negative amount. With 10
        // bytes and position 8, a read of 4 returns 2.
        const auto available = std::max<std::int64_t>(0, std::int64_t(Bytes.size()) - position_);
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, available));
        if (n > 0) {
            std::memcpy(buffer, Bytes.data() + position_, std::size_t(n));
        }
        position_ += n;
        return n;
    }
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        // Writing grows the vector when needed but does not shrink it; a gap left by seeking past
        // the end is filled with zeros.
        Bytes.resize(std::max(Bytes.size(), std::size_t(position_ + count)));
        std::memcpy(Bytes.data() + position_, buffer, std::size_t(count));
        position_ += count;
        return count;
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        position_ = SeekTarget(position_, offset, origin, [this] { return Size(); });
        return position_;
    }
    std::int64_t Size() override { return std::int64_t(Bytes.size()); }

    std::vector<std::uint8_t> Bytes;

private:
    std::int64_t position_ = 0;
};

}  // namespace qm::table::testing
