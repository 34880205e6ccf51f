#pragma once

#include <cstdint>
#include <span>

namespace qm::engine {

// Encrypted tables keep their records, descriptors, blob blocks and blob
// header scrambled with the first starting value and their description
// with the second. Both are fixed for every table this engine writes.
inline constexpr std::uint16_t kRecordScrambleStart = 0x6B2D;
inline constexpr std::uint16_t kDescriptionScrambleStart = 0x1F94;

// XORs each byte with both bytes of a running 16-bit value whose low byte
// counts up and high byte counts down. Applying it twice restores the bytes.
// Leaves `bytes` alone when the low 16 bits of its length are 0, as the
// engine always has.
void ScrambleBytes(std::span<std::uint8_t> bytes, std::uint16_t start);

}  // namespace qm::engine
