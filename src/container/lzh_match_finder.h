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
// them. Entering a position makes it the root of its tree and splits the old
// tree around it, so every node is newer than its children: the search path
// passes the nearest position of each match length first, and the first node
// found outside the window ends the search because all below it are older
// still.
//
// A position's tree is chosen by how its text starts. Text that does not
// start with three equal bytes goes by a hash of its first three bytes. Text
// inside a run of one byte goes by the byte and the run's remaining length:
// table images are full of zero-filled fields, and one tree for all of them
// would degenerate into long chains. Within such a tree every match is at
// least the run's length, and longer only by repeating what follows the run.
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

    TMatch EnterRun(std::size_t position, std::size_t available);
    // Inserts the position into the tree at `root`, all of whose texts share
    // their first `shared` bytes with it, and returns its best match there.
    TMatch Insert(std::uint32_t& root, std::size_t position, std::size_t available,
                  std::size_t shared);
    std::uint32_t& RunRoot(std::uint8_t byte, std::size_t remaining) {
        return runRoots_[byte * (kRunLengths) + remaining];
    }

    static constexpr std::size_t kRunLengths = 257;

    std::span<const std::uint8_t> text_;
    std::vector<std::uint32_t> hashRoots_;
    std::vector<std::uint32_t> runRoots_;
    // Two children per window slot: smaller text first, then larger.
    std::vector<std::uint32_t> children_;
    // End of the run of equal bytes the last run position belonged to.
    std::size_t runEnd_ = 0;
};

}  // namespace qm::container::lzh
