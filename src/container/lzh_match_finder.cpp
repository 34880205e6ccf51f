#include "container/lzh_match_finder.h"

#include <algorithm>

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
    std::size_t& head = heads_[Hash(current)];
    std::size_t candidate = head;
    head = position;

    std::size_t* smallerSlot = &children_[2 * (position & kWindowMask)];
    std::size_t* largerSlot = smallerSlot + 1;
    // Every node still to be visited lies between the last smaller and the
    // last larger node, so it shares at least the shorter of their prefixes.
    std::size_t smallerPrefix = 0;
    std::size_t largerPrefix = 0;
    TMatch best;
    for (;;) {
        if (candidate == kNone || position - candidate > kMaxDistance) {
            *smallerSlot = kNone;
            *largerSlot = kNone;
            break;
        }
        std::size_t* const pair = &children_[2 * (candidate & kWindowMask)];
        const std::uint8_t* const other = text_.data() + candidate;
        std::size_t length = std::min(smallerPrefix, largerPrefix);
        while (length < available && other[length] == current[length]) {
            ++length;
        }
        if (length > best.Length) {
            best = {length, position - candidate};
        }
        if (length == available) {
            // The candidate can never beat the newer position again: replace it.
            *smallerSlot = pair[0];
            *largerSlot = pair[1];
            break;
        }
        if (other[length] < current[length]) {
            *smallerSlot = candidate;
            smallerSlot = &pair[1];
            candidate = pair[1];
            smallerPrefix = length;
        } else {
            *largerSlot = candidate;
            largerSlot = &pair[0];
            candidate = pair[0];
            largerPrefix = length;
        }
    }
    return best;
}

}  // namespace qm::container::lzh
