#include "engine/grow_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"

namespace qm::engine {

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
    if (capacity_ > 0)
        std::memcpy(bytes, bytes_.get(), static_cast<std::size_t>(capacity_));
    bytes_.reset(bytes);
    allocated_ = allocated;
}

}  // namespace qm::engine
