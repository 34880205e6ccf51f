#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace qm::engine {

// Steps the engine grows its buffers by. Memory file contents and table
// images use 65535, not 65536: image sizes are reported in these units.
inline constexpr std::int64_t kFileContentsStep = 65535;
inline constexpr std::int64_t kStagingStep = 32767;
// A cursor takes a fresh buffer for each blob value it opens, most of them
// a few KB; the buffer is zeroed as it grows, so a larger step would zero
// many times the value's length for each one.
inline constexpr std::int64_t kBlobValueStep = 4095;
inline constexpr std::int64_t kRecordBufferStep = 510;
inline constexpr std::int64_t kSortKeyStep = 127;

// An engine buffer: zero-filled on growth, grows in whole steps and never
// shrinks except to nothing. Its memory is taken in ever larger pieces, so a
// buffer grown by many small appends moves its bytes only now and then, and
// fresh memory comes zeroed from the system rather than by a second pass.
// From kMappedFrom bytes on the memory is a mapping of its own, whole
// multiples of kMappedFrom on such a boundary (on large pages once it is
// large, see aligned_mapping.h), that the system enlarges in place or moves
// by whole page tables, so a large buffer's bytes are neither copied nor
// touched again as it grows. A failed allocation raises engine error 11016.
class TGrowBuffer {
public:
    explicit TGrowBuffer(std::int64_t step) : step_(step) {}
    TGrowBuffer(const TGrowBuffer& other);
    TGrowBuffer& operator=(const TGrowBuffer& other);
    TGrowBuffer(TGrowBuffer&& other) noexcept;
    TGrowBuffer& operator=(TGrowBuffer&& other) noexcept;
    ~TGrowBuffer() = default;

    // Makes room for `wanted` bytes; wanted < 1 frees the buffer.
    void Grow(std::int64_t wanted);
    // Takes memory for growing to `wanted` bytes without moving again; the
    // capacity stays as it is.
    void Reserve(std::int64_t wanted);

    std::uint8_t* Data() { return bytes_.get(); }
    const std::uint8_t* Data() const { return bytes_.get(); }
    // The room in use: `wanted` rounded up to whole steps.
    std::int64_t Capacity() const { return capacity_; }
    std::int64_t Step() const { return step_; }

    static constexpr std::int64_t kMappedFrom = std::int64_t{1} << 21;

private:
    struct TFree {
        // The mapping's length; 0 (as value-initialised) for memory from
        // the heap.
        std::int64_t mapped;
        void operator()(std::uint8_t* bytes) const;
    };

    // Moves the bytes into zeroed memory of `allocated` bytes (more than now).
    void Reallocate(std::int64_t allocated);
    // Has the system put in the pages of a mapping up to past `capacity`.
    void Populate(std::int64_t capacity);

    std::int64_t step_;
    std::unique_ptr<std::uint8_t[], TFree> bytes_;
    std::int64_t capacity_ = 0;
    // Memory taken; the bytes past the capacity are all zero.
    std::int64_t allocated_ = 0;
    // How much of a mapping has its pages in.
    std::int64_t populated_ = 0;
};

// The capacity a buffer of `step` grows to for `wanted` bytes.
std::int64_t RoundUpToStep(std::int64_t wanted, std::int64_t step);

}  // namespace qm::engine
