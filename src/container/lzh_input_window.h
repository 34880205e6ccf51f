#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace qm::container::lzh {

// The part of a compressor's input still in use, in one buffer that slides
// forward: the window behind the parsing position and the bytes received
// ahead of it. Positions count from the start of the whole input.
class TInputWindow {
public:
    explicit TInputWindow(std::size_t capacity) : bytes_(capacity) {}

    // Takes as many of the bytes as there is room for and returns how many.
    std::size_t Fill(std::span<const std::uint8_t> bytes) {
        const std::size_t taken = std::min(bytes.size(), bytes_.size() - used_);
        std::memcpy(bytes_.data() + used_, bytes.data(), taken);
        used_ += taken;
        return taken;
    }
    bool Full() const { return used_ == bytes_.size(); }

    // The position after the last byte received.
    std::uint32_t End() const { return start_ + static_cast<std::uint32_t>(used_); }
    // The bytes from a position that is still held.
    const std::uint8_t* At(std::uint32_t position) const {
        return bytes_.data() + (position - start_);
    }

    // Forgets the bytes before `position`, making room at the end.
    void DropBefore(std::uint32_t position) {
        const std::size_t dropped = position - start_;
        std::memmove(bytes_.data(), bytes_.data() + dropped, used_ - dropped);
        used_ -= dropped;
        start_ = position;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t used_ = 0;
    std::uint32_t start_ = 0;
};

}  // namespace qm::container::lzh
