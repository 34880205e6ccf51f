#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm::engine {

// Steps the engine grows its buffers by. Memory file contents and table
// images use 65535, not 65536: image sizes are reported in these units.
inline constexpr std::int64_t kFileContentsStep = 65535;
inline constexpr std::int64_t kStagingStep = 32767;
inline constexpr std::int64_t kRecordBufferStep = 510;
inline constexpr std::int64_t kSortKeyStep = 127;

// An engine buffer: zero-filled on growth, grows in whole steps and never
// shrinks except to nothing, so repeated appends do not reallocate each time.
// A failed allocation raises engine error 11016.
class TGrowBuffer {
public:
    explicit TGrowBuffer(std::int64_t step) : step_(step) {}

    // Makes room for `wanted` bytes; wanted < 1 frees the buffer.
    void Grow(std::int64_t wanted);

    std::uint8_t* Data() { return bytes_.data(); }
    const std::uint8_t* Data() const { return bytes_.data(); }
    std::int64_t Capacity() const { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t Step() const { return step_; }

private:
    std::int64_t step_;
    std::vector<std::uint8_t> bytes_;
};

// The capacity a buffer of `step` grows to for `wanted` bytes.
std::int64_t RoundUpToStep(std::int64_t wanted, std::int64_t step);

}  // namespace qm::engine
