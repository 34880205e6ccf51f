/*
 * Implements file reads, writes and cuts as copies within one growable buffer. The buffer may have
 * more room than the file uses, so size_ alone marks where the file ends, and the methods that
 * change the contents keep the two in step.
 */
#include "engine/memory_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/prefetch.h"

namespace qm::engine {
namespace {
constexpr std::int64_t kMaxFileSize = std::numeric_limits<std::int32_t>::max();
}

void TMemoryFile::Truncate() {
    contents_.Grow(0);
    size_ = 0;
}

std::int32_t TMemoryFile::ReadAt(std::int64_t position, void* buffer, std::int32_t count) {
    // A read that runs over the end is cut short: 10 bytes asked at 95 of a 100-byte file return
    // 5.
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, size_ - position));
    std::memcpy(buffer, contents_.Data() + position, static_cast<std::size_t>(n));
    return n;
}

std::int32_t TMemoryFile::WriteAt(std::int64_t position, const void* buffer, std::int32_t count) {
    const std::int64_t end = position + count;
    // A write ending past 2147483647 is refused whole, before the contents or the size change.
    if (end > kMaxFileSize)
        return 0;
    if (size_ < end) {
        // Contents that are all about to be overwritten need not move into
        // the larger buffer first.
        if (position == 0 && end > contents_.Capacity())
            contents_.Grow(0);
        contents_.Grow(end);
    }
    std::memcpy(contents_.Data() + position, buffer, static_cast<std::size_t>(count));
    // Overwriting inside the file keeps its size; 10 bytes written at 95 of 100 raise it to 105.
    size_ = std::max(size_, end);
    return count;
}

void TMemoryFile::SwapContents(TMemoryFile& other) noexcept {
    std::swap(contents_, other.contents_);
    std::swap(size_, other.size_);
}

void TMemoryFile::CutAt(std::int64_t position) {
    if (position > kMaxFileSize)
        return;
    contents_.Grow(position);
    size_ = position;
}

void TMemoryFile::PrefetchAt(std::int64_t position) {
    PrefetchLine(contents_.Data() + position);
}

}  // namespace qm::engine
