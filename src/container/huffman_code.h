#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qm::container::lzh {

// Code lengths (at most 16 bits) for the given symbol frequencies; unused
// symbols get length 0. With fewer than two used symbols every length is 0:
// the block format sends such a table as its single symbol instead.
std::vector<std::uint8_t> BuildCodeLengths(std::span<const std::uint32_t> frequencies);

// The canonical code of each symbol: shorter codes first, and within one
// length in increasing symbol order, counting up from all zero bits.
std::vector<std::uint16_t> CanonicalCodes(std::span<const std::uint8_t> lengths);

}  // namespace qm::container::lzh
