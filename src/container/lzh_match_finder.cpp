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
    : text_(text), heads_(std::size_t{1} << kHashBits, kNone), children_(2 * kWindowSize, kNone) {}

TMatch TMatchFinder::Enter(std::size_t position) {
    const std::size_t available = std::min<std::size_t>(kMaxMatch, text_.size() - position);
    // Too short to start a match, and no later position can match it either.
    if (available < kThreshold) {
        return {};
    }
    const std::uint8_t* const current = text_.data() + position;
    std::uint32_t& head = heads_[Hash(current)];
    std::size_t candidate = head;
    head = static_cast<std::uint32_t>(position);

    // Index 0 tracks the nodes larger than the new text, index 1 the smaller
    // ones; choosing by index rather than by branch keeps the unpredictable
    // direction of each step off the branch predictor.
    std::uint32_t* const own = &children_[2 * (position & kWindowMask)];
    std::array<std::uint32_t*, 2> slots = {own + 1, own};
    // Every node still to be visited lies between the last smaller and the
    // last larger node, so it shares at least the shorter of their prefixes.
    std::array<std::size_t, 2> prefixes = {0, 0};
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
