#include "container/lzh_match_finder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "container/lzh_format.h"

namespace qm::container::lzh {
namespace {

constexpr unsigned kHashBits = 14;
// The slot of the oldest position is reused by the newest one, so matches
// reach back at most one byte less than the window.
constexpr std::size_t kMaxDistance = kWindowSize - 1;

std::size_t Hash(const std::uint8_t* bytes) {
    const std::uint32_t key = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16);
    return (key * 2654435761u) >> (32 - kHashBits);
}

// Extends a common prefix of a and b from `from` up to `limit` bytes, eight
// bytes at a time while they last.
std::size_t CommonPrefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t from,
                         std::size_t limit) {
    std::size_t length = from;
    for (; length + 8 <= limit; length += 8) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        if (x != y) {
            const std::uint64_t differ = x ^ y;
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                       : std::countl_zero(differ);
            return length + static_cast<std::size_t>(bit / 8);
        }
    }
    while (length < limit && a[length] == b[length]) {
        ++length;
    }
    return length;
}

}  // namespace

TMatchFinder::TMatchFinder(std::span<const std::uint8_t> text)
    : text_(text),
      hashRoots_(std::size_t{1} << kHashBits, kNone),
      runRoots_(256 * kRunLengths, kNone),
      children_(2 * kWindowSize, kNone) {}

TMatch TMatchFinder::Enter(std::size_t position) {
    const std::size_t available = std::min<std::size_t>(kMaxMatch, text_.size() - position);
    // Too short to start a match, and no later position can match it either.
    if (available < kThreshold) {
        return {};
    }
    const std::uint8_t* const current = text_.data() + position;
    if (current[0] == current[1] && current[1] == current[2]) {
        return EnterRun(position, available);
    }
    return Insert(hashRoots_[Hash(current)], position, available, 0);
}

// Inside a run the candidates are: the position just before (when the run
// started earlier), matching exactly the rest of the run; earlier runs at the
// same remaining length, matching the run and perhaps more; and, when the run
// starts here and no earlier run is as long, the longest shorter one.
TMatch TMatchFinder::EnterRun(std::size_t position, std::size_t available) {
    const std::uint8_t byte = text_[position];
    if (position >= runEnd_) {
        runEnd_ = position;
        while (runEnd_ < text_.size() && text_[runEnd_] == byte) {
            ++runEnd_;
        }
    }
    const std::size_t remaining = std::min(runEnd_ - position, available);
    const TMatch best = Insert(RunRoot(byte, remaining), position, available, remaining);
    if (best.Length > remaining) {
        return best;
    }
    if (position > 0 && text_[position - 1] == byte) {
        return {remaining, 1};
    }
    if (best.Length == remaining) {
        return best;
    }
    for (std::size_t shorter = remaining - 1; shorter >= kThreshold; --shorter) {
        const std::uint32_t latest = RunRoot(byte, shorter);
        if (latest != kNone && position - latest <= kMaxDistance) {
            return {shorter, position - latest};
        }
    }
    return {};
}

TMatch TMatchFinder::Insert(std::uint32_t& root, std::size_t position, std::size_t available,
                            std::size_t shared) {
    const std::uint8_t* const current = text_.data() + position;
    std::size_t candidate = root;
    root = static_cast<std::uint32_t>(position);

    // Index 0 tracks the nodes larger than the new text, index 1 the smaller
    // ones; choosing by index rather than by branch keeps the unpredictable
    // direction of each step off the branch predictor.
    std::uint32_t* const own = &children_[2 * (position & kWindowMask)];
    std::array<std::uint32_t*, 2> slots = {own + 1, own};
    // Every node still to be visited lies between the last smaller and the
    // last larger node, so it shares at least the shorter of their prefixes.
    std::array<std::size_t, 2> prefixes = {shared, shared};
    TMatch best;
    for (;;) {
        if (candidate == kNone || position - candidate > kMaxDistance) {
            *slots[0] = kNone;
            *slots[1] = kNone;
            break;
        }
        std::uint32_t* const pair = &children_[2 * (candidate & kWindowMask)];
        const std::uint8_t* const other = text_.data() + candidate;
        const std::size_t length =
            CommonPrefix(other, current, std::min(prefixes[0], prefixes[1]), available);
        if (length > best.Length) {
            best = {length, position - candidate};
        }
        if (length == available) {
            // The candidate can never beat the newer position again: replace it.
            *slots[1] = pair[0];
            *slots[0] = pair[1];
            break;
        }
        const std::size_t side = other[length] < current[length] ? 1 : 0;
        *slots[side] = static_cast<std::uint32_t>(candidate);
        slots[side] = &pair[side];
        prefixes[side] = length;
        candidate = pair[side];
    }
    return best;
}

}  // namespace qm::container::lzh
