#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qm::container {

enum class TSeekOrigin { Beginning, Current, End };

// A growable in-memory byte stream with a read/write position, the common
// currency between the document's subsystems. The position may lie beyond
// the end; writing there first fills the gap with zero bytes.
class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::span<const std::uint8_t> bytes);

    std::size_t Size() const { return bytes_.size(); }
    // Truncates or zero-extends; a position beyond the new end moves to it.
    void SetSize(std::size_t size);
    void Clear();
    // Makes room for a size of `capacity` without changing the contents, so
    // a known final size costs no repeated growth.
    void Reserve(std::size_t capacity);
    std::size_t Capacity() const { return bytes_.capacity(); }

    std::size_t Position() const { return position_; }
    void SetPosition(std::size_t position) { position_ = position; }
    // Returns the new position; a target before the start raises EStreamError.
    std::size_t Seek(std::int64_t offset, TSeekOrigin origin);

    // Reads up to count bytes and returns how many were read.
    std::size_t Read(void* buffer, std::size_t count);
    // Reads exactly count bytes or raises EReadError without consuming any.
    void ReadBuffer(void* buffer, std::size_t count);
    void Write(const void* buffer, std::size_t count);
    void Write(std::span<const std::uint8_t> bytes) { Write(bytes.data(), bytes.size()); }

    // Copies exactly count bytes from the source's position, advancing both
    // streams. Raises EReadError (before allocating anything) when the source
    // holds fewer bytes than that.
    void CopyFrom(TMemoryStream& source, std::size_t count);

    std::span<const std::uint8_t> Bytes() const { return bytes_; }
    std::span<std::uint8_t> Bytes() { return bytes_; }
    // The bytes from the position to the end (empty when beyond the end).
    std::span<const std::uint8_t> Remaining() const;

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace qm::container
