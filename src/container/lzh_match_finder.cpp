#include "container/lzh_match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "container/lzh_format.h"

namespace qm::container::lzh {
namespace {

constexpr unsigned kHashBits = 15;
// A position's link slot is reused by the position one window later, so
// matches reach back at most one byte less than the window.
constexpr std::uint32_t kMaxDistance = kWindowSize - 1;

std::uint32_t Hash(const std::uint8_t* bytes) {
    const std::uint32_t key = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16);
    return (key * 2654435761u) >> (32 - kHashBits);
}

// The length of the common prefix of a and b, at most `limit`, compared
// eight bytes at a time while they last.
std::size_t CommonPrefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    std::size_t length = 0;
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

TMatchFinder::TMatchFinder(const TMatchEffort& effort)
    : effort_(effort), heads_(std::size_t{1} << kHashBits, kNone), previous_(kWindowSize, kNone) {}

std::uint32_t TMatchFinder::Link(const std::uint8_t* at, std::uint32_t position) {
    std::uint32_t& head = heads_[Hash(at)];
    const std::uint32_t older = head;
    previous_[position & kWindowMask] = older;
    head = position;
    return older;
}

void TMatchFinder::Insert(const std::uint8_t* at, std::uint32_t position) {
    Link(at, position);
}

TMatch TMatchFinder::Find(const std::uint8_t* at, std::uint32_t position, std::size_t available,
                          std::size_t toBeat) {
    std::uint32_t candidate = Link(at, position);
    std::size_t bestLength = std::max<std::size_t>(toBeat, kThreshold - 1);
    if (bestLength >= available) {
        return {};
    }
    const std::size_t nice = std::min<std::size_t>(effort_.NiceLength, available);
    unsigned budget = toBeat >= effort_.GoodLength ? std::max(effort_.MaxCandidates / 4, 1u)
                                                   : effort_.MaxCandidates;
    TMatch best;
    for (; budget > 0 && candidate != kNone && position - candidate <= kMaxDistance; --budget) {
        const std::uint8_t* const other = at - (position - candidate);
        // Only a candidate that agrees up to one byte past the best can beat
        // it; the first two bytes rule out most hash collisions.
        if (other[bestLength] == at[bestLength] && other[0] == at[0] && other[1] == at[1]) {
            const std::size_t length = CommonPrefix(other, at, available);
            if (length > bestLength) {
                bestLength = length;
                best = {length, position - candidate};
                if (length >= nice) {
                    break;
                }
            }
        }
        candidate = previous_[candidate & kWindowMask];
    }
    return best;
}

}  // namespace qm::container::lzh
