/*
 * Serves reads from a borrowed span and records how far they wanted to reach.
 */
#include "engine/memory_view.h"

#include <algorithm>
#include <cstring>

namespace qm::engine {

std::int32_t TMemoryView::ReadAt(std::int64_t position, void* buffer, std::int32_t count) {
    // With 100 of 400 bytes present, reading 50 at 80 notes 130 as the wanted end and returns 20.
    const std::int64_t end = std::min(position + count, size_);
    // Noted before the early return, so that a read wholly beyond the present bytes still counts.
    if (wantedEnd_ != nullptr)
        *wantedEnd_ = std::max(*wantedEnd_, end);
    const auto present = static_cast<std::int64_t>(bytes_.size());
    if (position >= present)
        return 0;
    const auto n = static_cast<std::int32_t>(std::min(end, present) - position);
    std::memcpy(buffer, bytes_.data() + position, static_cast<std::size_t>(n));
    return n;
}

}  // namespace qm::engine
