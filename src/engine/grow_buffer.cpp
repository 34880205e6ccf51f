#include "engine/grow_buffer.h"

#include <new>

#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"

namespace qm::engine {

std::int64_t RoundUpToStep(std::int64_t wanted, std::int64_t step) {
    return (wanted + step - 1) / step * step;
}

void TGrowBuffer::Grow(std::int64_t wanted) {
    if (wanted < 1) {
        std::vector<std::uint8_t>().swap(bytes_);
        return;
    }
    const std::int64_t capacity = RoundUpToStep(wanted, step_);
    if (capacity <= Capacity()) return;
    try {
        bytes_.resize(static_cast<std::size_t>(capacity));
    } catch (const std::bad_alloc&) {
        RaiseCode(kOutOfMemory);
    } catch (const std::length_error&) {
        RaiseCode(kOutOfMemory);
    }
}

}  // namespace qm::engine
