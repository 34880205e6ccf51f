#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qm::container::lzh {

// Reads bit fields most significant bit first. Past the end of the input it
// supplies zero bits, so that looking ahead near the end needs no special
// case; the decoder asks how far it has read past the end to tell a
// truncated stream from a complete one.
class TBitReader {
public:
    explicit TBitReader(std::span<const std::uint8_t> input) : input_(input) { Refill(); }

    // The next 16 bits without consuming them.
    std::uint32_t Peek16() const {
        return static_cast<std::uint32_t>(bits_ >> (count_ - 16)) & 0xFFFF;
    }
    // Consumes count bits (at most 16).
    void Skip(unsigned count) {
        count_ -= count;
        if (count_ < 16) {
            Refill();
        }
    }
    // Reads a field of count bits (at most 16).
    std::uint32_t Read(unsigned count) {
        if (count == 0) {
            return 0;
        }
        const std::uint32_t value = Peek16() >> (16 - count);
        Skip(count);
        return value;
    }

    // Bits consumed beyond the last input byte; zero for a complete stream.
    std::size_t BitsConsumedPastEnd() const {
        const std::size_t consumed = 8 * (next_ + padding_) - count_;
        const std::size_t available = 8 * input_.size();
        return consumed > available ? consumed - available : 0;
    }

private:
    // Tops the buffer up to at least 56 bits, with whole bytes at once while
    // the input lasts.
    void Refill() {
        if (next_ + 8 <= input_.size()) {
            std::uint64_t word = 0;
            for (std::size_t i = 0; i < 8; ++i) {
                word = (word << 8) | input_[next_ + i];
            }
            const unsigned bytes = (63 - count_) / 8;
            bits_ = (bits_ << (8 * bytes)) | (word >> (64 - 8 * bytes));
            count_ += 8 * bytes;
            next_ += bytes;
            return;
        }
        while (count_ <= 56) {
            std::uint8_t byte = 0;
            if (next_ < input_.size()) {
                byte = input_[next_++];
            } else {
                ++padding_;
            }
            bits_ = (bits_ << 8) | byte;
            count_ += 8;
        }
    }

    std::span<const std::uint8_t> input_;
    std::size_t next_ = 0;
    // Zero bytes supplied after the input ran out.
    std::size_t padding_ = 0;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
};

}  // namespace qm::container::lzh
