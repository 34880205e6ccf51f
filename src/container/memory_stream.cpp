/*
 * Keeps bytes in a vector with one position that reads, writes and seeks share. Reads go through
 * Remaining, which turns the position into a view of what is left, so a position past the end
 * reads as empty. Writes overwrite from the position and extend the vector when they run past its
 * end.
 */
#include "container/memory_stream.h"

#include <algorithm>
#include <cstring>

#include "container/stream_error.h"

namespace qm::container {

TMemoryStream::TMemoryStream(std::span<const std::uint8_t> bytes)
    : bytes_(bytes.begin(), bytes.end()) {}

void TMemoryStream::SetSize(std::size_t size) {
    bytes_.resize(size);
    position_ = std::min(position_, size);
}

void TMemoryStream::Clear() {
    bytes_.clear();
    // clear keeps the capacity, so the memory is asked back separately.
    bytes_.shrink_to_fit();
    position_ = 0;
}

std::size_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = 0;
    switch (origin) {
        case TSeekOrigin::Beginning:
            break;
        case TSeekOrigin::Current:
            base = static_cast<std::int64_t>(position_);
            break;
        case TSeekOrigin::End:
            base = static_cast<std::int64_t>(bytes_.size());
            break;
    }
    // Tested before adding, so a negative sum never reaches the unsigned position. With 10 bytes
    // and End, -3 gives 7 and -11 raises; a target past the end is accepted.
    if (offset < -base) {
        throw EStreamError("Invalid stream position");
    }
    position_ = static_cast<std::size_t>(base + offset);
    return position_;
}

std::span<const std::uint8_t> TMemoryStream::Remaining() const {
    if (position_ >= bytes_.size()) {
        return {};
    }
    return std::span<const std::uint8_t>(bytes_).subspan(position_);
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    const auto available = Remaining();
    const std::size_t n = std::min(count, available.size());
    if (n > 0) {
        std::memcpy(buffer, available.data(), n);
        position_ += n;
    }
    return n;
}

void TMemoryStream::ReadBuffer(void* buffer, std::size_t count) {
    if (count > Remaining().size()) {
        throw EReadError();
    }
    Read(buffer, count);
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) {
        return;
    }
    const std::size_t end = position_ + count;
    if (end < position_) {
        throw EWriteError("Stream write error");
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    if (position_ == bytes_.size()) {
        bytes_.insert(bytes_.end(), bytes, bytes + count);
    } else {
        // With 4 bytes and position 10, writing 2 resizes to 12: bytes 4 to 9 become zero, 10 and
        // 11 take the data.
        if (end > bytes_.size()) {
            bytes_.resize(end);
        }
        std::memcpy(bytes_.data() + position_, bytes, count);
    }
    position_ = end;
}

void TMemoryStream::Reserve(std::size_t capacity) {
    bytes_.reserve(capacity);
}

void TMemoryStream::CopyFrom(TMemoryStream& source, std::size_t count) {
    const auto available = source.Remaining();
    if (count > available.size()) {
        throw EReadError();
    }
    Write(available.data(), count);
    // Moved last, so a Write that throws leaves the source where it was.
    source.position_ += count;
}

}  // namespace qm::container
