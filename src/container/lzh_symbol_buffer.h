#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "container/lzh_format.h"

namespace qm::container::lzh {

// The symbols of one block as the compressor collects them, with their
// frequencies. Its byte layout decides where blocks end, so it is kept
// exactly: a flag byte before every group of eight symbols (a set bit, from
// the most significant down, marks a match), a literal as its byte, a match
// as its length symbol minus 256 and the distance value high byte first.
class TSymbolBuffer {
public:
    static constexpr std::size_t kCapacity = 16 * 1024;
    // A new group needs at most 1 + 8 * 3 bytes.
    static constexpr std::size_t kFlushThreshold = kCapacity - 24;

    // True when the next symbol would not fit in a new group.
    bool Full() const { return count_ % 8 == 0 && used_ >= kFlushThreshold; }
    std::uint32_t Count() const { return count_; }

    void AddLiteral(std::uint8_t byte);
    // length 3..256, distanceValue = distance - 1.
    void AddMatch(unsigned length, unsigned distanceValue);
    void Reset();

    const std::array<std::uint32_t, kLiteralLengthSymbols>& LiteralFrequencies() const {
        return literalFrequencies_;
    }
    const std::array<std::uint32_t, kDistanceSymbols>& DistanceFrequencies() const {
        return distanceFrequencies_;
    }

    // Calls visit(symbol, distanceValue) for each buffered symbol in order;
    // distanceValue is 0 for literals.
    template <typename TVisit>
    void ForEach(TVisit&& visit) const {
        std::size_t at = 0;
        std::uint8_t flags = 0;
        for (std::uint32_t i = 0; i < count_; ++i) {
            if (i % 8 == 0) {
                flags = bytes_[at++];
            }
            if (flags & (0x80 >> (i % 8))) {
                const unsigned symbol = kFirstMatchSymbol + bytes_[at];
                const unsigned distance = (bytes_[at + 1] << 8) | bytes_[at + 2];
                at += 3;
                visit(symbol, distance);
            } else {
                visit(unsigned{bytes_[at++]}, 0u);
            }
        }
    }

private:
    void StartSymbol();

    std::array<std::uint8_t, kCapacity> bytes_{};
    std::size_t used_ = 0;
    std::size_t flagsAt_ = 0;
    std::uint32_t count_ = 0;
    std::array<std::uint32_t, kLiteralLengthSymbols> literalFrequencies_{};
    std::array<std::uint32_t, kDistanceSymbols> distanceFrequencies_{};
};

// The number of significant bits of a distance value: its distance symbol.
unsigned DistanceSymbol(unsigned distanceValue);

}  // namespace qm::container::lzh
