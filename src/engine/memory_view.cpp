#include "engine/memory_view.h"

#include <algorithm>
#include <cstring>

namespace qm::engine {

std::int32_t TMemoryView::ReadAt(std::int64_t position, void* buffer, std::int32_t count) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, Size() - position));
    std::memcpy(buffer, bytes_.data() + position, static_cast<std::size_t>(n));
    return n;
}

}  // namespace qm::engine
