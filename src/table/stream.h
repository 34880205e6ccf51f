#pragma once

#include <cstdint>

namespace qm::table {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A byte stream with a position, as blob fields and table images are read and
// written through.
class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to `count` bytes at the position; returns how many came.
    virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
    // Writes `count` bytes at the position; returns how many went.
    virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
    // Moves the position and returns it.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size() = 0;
    // Told that the stream is about to reach `size` bytes, so that it can
    // make room at once; streams that cannot use the hint ignore it.
    virtual void ExpectSize(std::int64_t /*size*/) {}

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
};

// The position a seek from `position` arrives at; `size` is asked for only
// when the seek is from the end.
template <typename SizeOf>
std::int64_t SeekTarget(std::int64_t position, std::int64_t offset, TSeekOrigin origin,
                        SizeOf&& size) {
    switch (origin) {
        case TSeekOrigin::soBeginning:
            return offset;
        case TSeekOrigin::soCurrent:
            return position + offset;
        case TSeekOrigin::soEnd:
            return size() + offset;
    }
    return position;
}

// How a blob field's stream is opened.
enum class TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

}  // namespace qm::table
