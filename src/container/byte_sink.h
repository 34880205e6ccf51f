#pragma once

#include <cstdint>
#include <span>

#include "container/memory_stream.h"

namespace qm::container {

// Bytes written in order: to a memory stream, or to a compressor that takes
// them as they come.
class TByteSink {
public:
    virtual ~TByteSink() = default;

    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
};

// Appends at a memory stream's position.
class TMemorySink final : public TByteSink {
public:
    explicit TMemorySink(TMemoryStream& stream) : stream_(stream) {}

    void Write(std::span<const std::uint8_t> bytes) override { stream_.Write(bytes); }

private:
    TMemoryStream& stream_;
};

}  // namespace qm::container
