#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qm::container::lzh {

struct TMatch {
    std::size_t Length = 0;
    std::size_t Distance = 0;  // 1 = the byte just before
};

// Finds, for each position of a text, the longest earlier match inside the
// window, and among equally long ones the nearest.
//
// Positions live in binary search trees ordered by the text that follows
// them, one tree per hash of their first three bytes. Entering a position
// makes it the root of its tree and splits the old tree around it, so every
// node is newer than its children: the search path passes the nearest
// position of each match length first, and the first node found outside the
// window ends the search because all below it are older still.
class TMatchFinder {
public:
    // The text must be shorter than 4 GiB, as the compressed format requires.
    explicit TMatchFinder(std::span<const std::uint8_t> text);

    // Enters `position` and returns its longest match (at most 256 bytes and
    // never past the end of the text). Positions must be entered in order,
    // each exactly once.
    TMatch Enter(std::size_t position);

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    std::span<const std::uint8_t> text_;
    std::vector<std::uint32_t> heads_;
    // Two children per window slot: smaller text first, then larger.
    std::vector<std::uint32_t> children_;
};

}  // namespace qm::container::lzh
