#pragma once

#include <cstddef>

#include "container/memory_stream.h"

namespace qm::container {

// Bytes read in order up to a known end: a memory stream, or the expansion
// of a compressed one produced as it is read.
class TByteSource {
public:
    virtual ~TByteSource() = default;

    // Bytes still to come.
    virtual std::size_t Remaining() const = 0;
    // The most of Remaining() that the input could plausibly deliver: room
    // this large may be taken up front without a damaged length claiming
    // memory by itself.
    virtual std::size_t PlausiblyRemaining() const { return Remaining(); }
    // Reads exactly `count` bytes; EReadError, before anything is read, when
    // fewer remain.
    virtual void ReadBuffer(void* buffer, std::size_t count) = 0;
    // Appends exactly `count` bytes at the output's position; EReadError,
    // before anything is read or allocated, when fewer remain.
    virtual void ReadInto(TMemoryStream& output, std::size_t count) = 0;
};

// A memory stream read from its position on.
class TMemorySource final : public TByteSource {
public:
    explicit TMemorySource(TMemoryStream& stream) : stream_(stream) {}

    std::size_t Remaining() const override { return stream_.Remaining().size(); }
    void ReadBuffer(void* buffer, std::size_t count) override { stream_.ReadBuffer(buffer, count); }
    void ReadInto(TMemoryStream& output, std::size_t count) override {
        output.CopyFrom(stream_, count);
    }

private:
    TMemoryStream& stream_;
};

}  // namespace qm::container
