#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qm::container::lzh {

// Reads bit fields most significant bit first. Past the end of the input it
// supplies zero bits, so that looking ahead near the end needs no special
// case; the decoder asks how far it has read past the end to tell a
// truncated stream from a complete one.
//
// The buffered bits are kept at the top of a 64-bit word, so the next bits
// are always its highest ones. Below the counted bits the word may already
// hold the stream's following bits: a refill of whole bytes puts the same
// bits there again.
class TBitReader {
public:
    explicit TBitReader(std::span<const std::uint8_t> input) : input_(input) { Refill(); }

    // The next 16 bits without consuming them.
    std::uint32_t Peek16() const { return static_cast<std::uint32_t>(bits_ >> 48); }
    // Consumes count bits (at most 16).
    void Skip(unsigned count) {
        bits_ <<= count;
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
            bits_ |= word >> count_;
            next_ += (63 - count_) / 8;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            std::uint8_t byte = 0;
            if (next_ < input_.size()) {
                byte = input_[next_++];
            } else {
                ++padding_;
            }
            bits_ |= std::uint64_t{byte} << (56 - count_);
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
