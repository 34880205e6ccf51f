/*
 * Scrambles or restores bytes in place with a mask that depends only on the starting value and
 * each byte's position in the span.
 */
#include "engine/record_scramble.h"

namespace qm::engine {

void ScrambleBytes(std::span<std::uint8_t> bytes, std::uint16_t start) {
    if ((bytes.size() & 0xFFFF) == 0)
        return;
    auto low = static_cast<std::uint8_t>(start & 0xFF);
    auto high = static_cast<std::uint8_t>(start >> 8);
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(b ^ low ^ high);
        // Both counters wrap within their own byte, without a carry between them.
        ++low;
        --high;
    }
}

}  // namespace qm::engine
