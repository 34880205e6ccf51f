/*
 * Packs a block's literals and matches into a byte buffer and counts their symbols. Adding checks
 * no bounds, so Full() must be tested first.
 */
#include "container/lzh_symbol_buffer.h"

#include <bit>

namespace qm::container::lzh {

unsigned DistanceSymbol(unsigned distanceValue) {
    // Value 0 gives symbol 0, and 8191 gives 13, the last one.
    return static_cast<unsigned>(std::bit_width(distanceValue));
}

void TSymbolBuffer::StartSymbol() {
    if (count_ % 8 == 0) {
        flagsAt_ = used_++;
        // Reset() leaves old bytes behind, so the flags need clearing.
        bytes_[flagsAt_] = 0;
    }
}

void TSymbolBuffer::AddLiteral(std::uint8_t byte) {
    StartSymbol();
    bytes_[used_++] = byte;
    ++literalFrequencies_[byte];
    ++count_;
}

void TSymbolBuffer::AddMatch(unsigned length, unsigned distanceValue) {
    StartSymbol();
    bytes_[flagsAt_] |= static_cast<std::uint8_t>(0x80 >> (count_ % 8));
    // Length 3 becomes symbol 256, stored as 0; length 256 becomes 509, stored as 253.
    const unsigned symbol = length + kFirstMatchSymbol - kThreshold;
    bytes_[used_++] = static_cast<std::uint8_t>(symbol - kFirstMatchSymbol);
    bytes_[used_++] = static_cast<std::uint8_t>(distanceValue >> 8);
    bytes_[used_++] = static_cast<std::uint8_t>(distanceValue);
    ++literalFrequencies_[symbol];
    ++distanceFrequencies_[DistanceSymbol(distanceValue)];
    ++count_;
}

void TSymbolBuffer::Reset() {
    used_ = 0;
    count_ = 0;
    literalFrequencies_.fill(0);
    distanceFrequencies_.fill(0);
}

}  // namespace qm::container::lzh
