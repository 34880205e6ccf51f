#include "engine/grow_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"

namespace qm::engine {

namespace {

// Buffers this large are filled page by page as tables are loaded and
// images taken; in huge pages the system faults in and clears them with a
// fraction of the work. Only a hint: without it the buffer works the same.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugePagesFrom = 4 * kHugePage;

void PreferHugePages(std::uint8_t* bytes, std::size_t size) {
    if (size < kHugePagesFrom)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(bytes);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
    if (first < end)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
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
      allocated_(std::exchange(other.allocated_, 0)) {}

TGrowBuffer& TGrowBuffer::operator=(TGrowBuffer&& other) noexcept {
    step_ = other.step_;
    bytes_ = std::move(other.bytes_);
    capacity_ = std::exchange(other.capacity_, 0);
    allocated_ = std::exchange(other.allocated_, 0);
    return *this;
}

void TGrowBuffer::Grow(std::int64_t wanted) {
    if (wanted < 1) {
        bytes_.reset();
        capacity_ = 0;
        allocated_ = 0;
        return;
    }
    const std::int64_t capacity = RoundUpToStep(wanted, step_);
    if (capacity <= capacity_)
        return;
    if (capacity > allocated_)
        Reallocate(std::max(capacity, 2 * allocated_));
    capacity_ = capacity;
}

void TGrowBuffer::Reserve(std::int64_t wanted) {
    const std::int64_t capacity = RoundUpToStep(wanted, step_);
    if (capacity > allocated_)
        Reallocate(capacity);
}

void TGrowBuffer::Reallocate(std::int64_t allocated) {
    auto* bytes = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(allocated), 1));
    if (bytes == nullptr)
        RaiseCode(kOutOfMemory);
    PreferHugePages(bytes, static_cast<std::size_t>(allocated));
    if (capacity_ > 0)
        std::memcpy(bytes, bytes_.get(), static_cast<std::size_t>(capacity_));
    bytes_.reset(bytes);
    allocated_ = allocated;
}

}  // namespace qm::engine
