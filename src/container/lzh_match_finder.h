#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm::container::lzh {

struct TMatch {
    std::size_t Length = 0;
    std::size_t Distance = 0;  // 1 = the byte just before
};

// How hard the finder looks for a match.
struct TMatchEffort {
    // Earlier positions compared at most per search.
    unsigned MaxCandidates;
    // A match this long ends the search: longer ones gain too little.
    unsigned NiceLength;
    // A search that must beat a match this long compares a quarter as many
    // candidates: it rarely succeeds.
    unsigned GoodLength;
};

// Finds, for a position of a text, the longest earlier match inside the
// window, and among equally long ones the nearest.
//
// Positions with the same first three bytes are chained newest first, so a
// search meets the nearest candidates first and can stop at the first one
// outside the window: all that follow are older still. Only the last 8191
// positions are kept, one link each, so memory does not grow with the text.
//
// The finder sees the text only through the pointer it is given with each
// position, so the caller may keep the text in a sliding buffer: the window
// before that pointer and the match's bytes after it must be readable.
class TMatchFinder {
public:
    explicit TMatchFinder(const TMatchEffort& effort);

    // Enters `position`, whose text starts at `at` with at least three bytes.
    // Positions must be entered in increasing order, each at most once.
    void Insert(const std::uint8_t* at, std::uint32_t position);

    // Enters `position`, whose text starts at `at` with `available` bytes
    // (at least three, at most a longest match), and returns its longest
    // match if it is longer than `toBeat`; otherwise a match no longer than
    // `toBeat`.
    TMatch Find(const std::uint8_t* at, std::uint32_t position, std::size_t available,
                std::size_t toBeat);

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    std::uint32_t Link(const std::uint8_t* at, std::uint32_t position);

    TMatchEffort effort_;
    std::vector<std::uint32_t> heads_;
    // For each window slot, the previous position with the same hash.
    std::vector<std::uint32_t> previous_;
};

}  // namespace qm::container::lzh
