#include "engine/grow_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/aligned_mapping.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"

namespace qm::engine {

// Large buffers are mapped in whole aligned steps.
static_assert(TGrowBuffer::kMappedFrom == static_cast<std::int64_t>(kMappingAlignment));

// With a step of 510, 1 and 510 both give 510, and 511 gives 1020.
std::int64_t RoundUpToStep(std::int64_t wanted, std::int64_t step) {
    return (wanted + step - 1) / step * step;
}

// Copies the capacity but not the spare memory past it. capacity_ is still 0 during Reallocate,
// which therefore has no old bytes to copy.
TGrowBuffer::TGrowBuffer(const TGrowBuffer& other) : step_(other.step_) {
    if (other.capacity_ == 0)
        return;
    Reallocate(other.capacity_);
    capacity_ = other.capacity_;
    std::memcpy(bytes_.get(), other.bytes_.get(), static_cast<std::size_t>(capacity_));
}

TGrowBuffer& TGrowBuffer::operator=(const TGrowBuffer& other) {
    // The copy is made in full before the move, so a failed allocation leaves this buffer
    // unchanged.
    if (this != &other)
        *this = TGrowBuffer(other);
    return *this;
}

TGrowBuffer::TGrowBuffer(TGrowBuffer&& other) noexcept
    : step_(other.step_),
      bytes_(std::move(other.bytes_)),
      capacity_(std::exchange(other.capacity_, 0)),
      allocated_(std::exchange(other.allocated_, 0)),
      populated_(std::exchange(other.populated_, 0)) {}

TGrowBuffer& TGrowBuffer::operator=(TGrowBuffer&& other) noexcept {
    step_ = other.step_;
    // The old bytes are freed with their old deleter before the new one is taken over.
    bytes_ = std::move(other.bytes_);
    capacity_ = std::exchange(other.capacity_, 0);
    allocated_ = std::exchange(other.allocated_, 0);
    populated_ = std::exchange(other.populated_, 0);
    return *this;
}

void TGrowBuffer::Grow(std::int64_t wanted) {
    if (wanted < 1) {
        bytes_.reset();
        capacity_ = 0;
        allocated_ = 0;
        populated_ = 0;
        return;
    }
    const std::int64_t capacity = RoundUpToStep(wanted, step_);
    if (capacity <= capacity_)
        return;
    // With a step of 4095 and 8190 bytes taken, asking for 9000 needs a capacity of 12285 but
    // takes 16380.
    if (capacity > allocated_)
        Reallocate(std::max(capacity, 2 * allocated_));
    capacity_ = capacity;
    if (capacity_ > populated_ && bytes_.get_deleter().mapped > 0)
        Populate(capacity_);
}

void TGrowBuffer::Populate(std::int64_t capacity) {
    // A buffer grown by appends is written up to its capacity soon after;
    // asking for its pages a piece at a time costs one call where touching
    // them costs one fault each, the larger part of filling a large buffer.
    // A buffer below large pages asks in smaller pieces, so that it holds
    // little it does not use.
    const std::int64_t piece =
        allocated_ >= static_cast<std::int64_t>(kLargePagesFrom) ? kMappedFrom : kMappedFrom / 8;
    const std::int64_t end = std::min(allocated_, RoundUpToStep(capacity, piece));
    if (end <= populated_)
        return;
    // A system without the call leaves the pages to come at first touch.
    madvise(bytes_.get() + populated_, static_cast<std::size_t>(end - populated_),
            MADV_POPULATE_WRITE);
    populated_ = end;
}

// Takes the rounded size without doubling, and does nothing if that much is already taken.
void TGrowBuffer::Reserve(std::int64_t wanted) {
    const std::int64_t capacity = RoundUpToStep(wanted, step_);
    if (capacity > allocated_)
        Reallocate(capacity);
}

void TGrowBuffer::TFree::operator()(std::uint8_t* bytes) const {
    if (mapped > 0)
        UnmapAligned(bytes, static_cast<std::size_t>(mapped));
    else
        std::free(bytes);
}

void TGrowBuffer::Reallocate(std::int64_t allocated) {
    // A buffer freed or moved from keeps a stale length in its deleter.
    const std::int64_t mapped = bytes_ ? bytes_.get_deleter().mapped : 0;
    if (allocated >= kMappedFrom)
        allocated = RoundUpToStep(allocated, kMappedFrom);
    const auto length = static_cast<std::size_t>(allocated);
    if (mapped > 0) {
        std::uint8_t* moved = GrowAligned(bytes_.get(), static_cast<std::size_t>(mapped), length);
        bytes_.release();
        bytes_ = std::unique_ptr<std::uint8_t[], TFree>(moved, TFree{allocated});
        allocated_ = allocated;
        return;
    }
    std::unique_ptr<std::uint8_t[], TFree> bytes;
    if (allocated >= kMappedFrom) {
        bytes = std::unique_ptr<std::uint8_t[], TFree>(
            MapAligned(length, length >= kLargePagesFrom), TFree{allocated});
    } else {
        bytes.reset(static_cast<std::uint8_t*>(std::calloc(length, 1)));
        if (!bytes)
            RaiseCode(kOutOfMemory);
    }
    if (capacity_ > 0)
        std::memcpy(bytes.get(), bytes_.get(), static_cast<std::size_t>(capacity_));
    bytes_ = std::move(bytes);
    allocated_ = allocated;
    populated_ = 0;
}

}  // namespace qm::engine
