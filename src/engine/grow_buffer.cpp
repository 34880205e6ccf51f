#include "engine/grow_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"

namespace qm::engine {
namespace {

constexpr std::size_t kAlignment = TGrowBuffer::kMappedFrom;

// Fresh zeroed pages at an address that is a multiple of kAlignment.
//
// Mappings are kept on such boundaries, and are whole multiples of it long,
// so that when one grows and the system moves it elsewhere, it can move
// whole page tables rather than every page's entry one by one. Under some
// virtual machines the second way costs the first touch of every page
// moved a trip to the host, microseconds a page, long after the move.
std::uint8_t* ReserveAligned(std::size_t length) {
    void* area = mmap(nullptr, length + kAlignment, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        RaiseCode(kOutOfMemory);
    auto* start = static_cast<std::uint8_t*>(area);
    const std::size_t past = reinterpret_cast<std::uintptr_t>(start) % kAlignment;
    const std::size_t lead = past == 0 ? 0 : kAlignment - past;
    if (lead > 0)
        munmap(start, lead);
    munmap(start + lead + length, kAlignment - lead);
    // Large pages where the system gives them: fresh memory comes in 2 MB
    // at a time instead of one fault per 4 KB, which under a virtual
    // machine is most of what filling a large table costs.
    madvise(start + lead, length, MADV_HUGEPAGE);
    return start + lead;
}

// The mapping at `bytes` grown to `length`: in place when the addresses
// behind it are free, else moved onto a new aligned place.
std::uint8_t* MoveMapping(std::uint8_t* bytes, std::size_t mapped, std::size_t length) {
    if (mremap(bytes, mapped, length, 0) != MAP_FAILED)
        return bytes;
    std::uint8_t* target = ReserveAligned(length);
    void* moved = mremap(bytes, mapped, length, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (moved == MAP_FAILED) {
        munmap(target, length);
        RaiseCode(kOutOfMemory);
    }
    return static_cast<std::uint8_t*>(moved);
}

}  // namespace

std::int64_t RoundUpToStep(std::int64_t wanted, std::int64_t step) {
    return (wanted + step - 1) / step * step;
}

TGrowBuffer::TGrowBuffer(const TGrowBuffer& other) : step_(other.step_) {
    if (other.capacity_ == 0)
        return;
    Reallocate(other.capacity_);
    capacity_ = other.capacity_;
    std::memcpy(bytes_.get(), other.bytes_.get(), static_cast<std::size_t>(capacity_));
}

TGrowBuffer& TGrowBuffer::operator=(const TGrowBuffer& other) {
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
    constexpr std::int64_t kPiece = kMappedFrom;
    const std::int64_t end = std::min(allocated_, RoundUpToStep(capacity, kPiece));
    if (end <= populated_)
        return;
    // A system without the call leaves the pages to come at first touch.
    madvise(bytes_.get() + populated_, static_cast<std::size_t>(end - populated_),
            MADV_POPULATE_WRITE);
    populated_ = end;
}

void TGrowBuffer::Reserve(std::int64_t wanted) {
    const std::int64_t capacity = RoundUpToStep(wanted, step_);
    if (capacity > allocated_)
        Reallocate(capacity);
}

void TGrowBuffer::TFree::operator()(std::uint8_t* bytes) const {
    if (mapped > 0)
        munmap(bytes, static_cast<std::size_t>(mapped));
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
        std::uint8_t* moved = MoveMapping(bytes_.get(), static_cast<std::size_t>(mapped), length);
        bytes_.release();
        bytes_ = std::unique_ptr<std::uint8_t[], TFree>(moved, TFree{allocated});
        allocated_ = allocated;
        return;
    }
    std::unique_ptr<std::uint8_t[], TFree> bytes;
    if (allocated >= kMappedFrom) {
        bytes = std::unique_ptr<std::uint8_t[], TFree>(ReserveAligned(length), TFree{allocated});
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
