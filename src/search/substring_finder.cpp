/*
 * Finds the leftmost occurrence of a fixed needle by looking for its rarest bytes first. The
 * constructor picks two offsets by estimated commonness; with SSE2, Find tests both at 32 places
 * at once and compares the whole needle only where they agree. FindScalar takes the remaining
 * tail, or the whole text without SSE2, searching for the rarest byte alone.
 */
#include "search/substring_finder.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm::search {
namespace {

// How common a byte is in folded text, roughly: blanks and frequent letters
// high, punctuation and the bytes of other scripts low.
int Commonness(unsigned char byte) {
    static constexpr std::string_view kLettersByFrequency = "etaoinsrhldcumfpgwybvkxjqz";
    if (byte == ' ')
        return 255;
    if (const std::size_t rank = kLettersByFrequency.find(static_cast<char>(byte));
        rank != std::string_view::npos)
        return 220 - 8 * static_cast<int>(rank);
    if (byte >= '0' && byte <= '9')
        return 40;
    // UTF-8 continuation bytes, and the lead byte of U+00C0 to U+00FF, rank between "x" at 44 and
    // "k" at 52.
    if (byte == 0xC3 || (byte >= 0x80 && byte <= 0xBF))
        return 50;
    return 10;
}

}  // namespace

// The needle must not be empty. For "the zoo", "z" scores 20 and "h" 156, so the chosen offsets
// are 4 and 1.
TSubstringFinder::TSubstringFinder(std::string needle) : needle_(std::move(needle)) {
    const auto commonness = [this](std::size_t at) {
        return Commonness(static_cast<unsigned char>(needle_[at]));
    };
    for (std::size_t at = 1; at < needle_.size(); ++at) {
        if (commonness(at) < commonness(first_))
            first_ = at;
    }
    // Starts away from first_ where the needle has another byte; starting on it, the strict
    // comparison below would never move it.
    second_ = first_ == 0 ? needle_.size() - 1 : 0;
    for (std::size_t at = 0; at < needle_.size(); ++at) {
        if (at != first_ && commonness(at) < commonness(second_))
            second_ = at;
    }
}

const char* TSubstringFinder::Find(const char* begin, const char* end) const {
    const std::size_t size = needle_.size();
    if (static_cast<std::size_t>(end - begin) < size)
        return nullptr;
#if defined(__SSE2__)
    // 32 places per step, as two 16-byte halves of one mask.
    const __m128i first = _mm_set1_epi8(needle_[first_]);
    const __m128i second = _mm_set1_epi8(needle_[second_]);
    const auto agreeing = [&](const char* at) {
        const auto load = [](const char* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        const __m128i low = _mm_and_si128(_mm_cmpeq_epi8(first, load(at + first_)),
                                          _mm_cmpeq_epi8(second, load(at + second_)));
        const __m128i high = _mm_and_si128(_mm_cmpeq_epi8(first, load(at + 16 + first_)),
                                           _mm_cmpeq_epi8(second, load(at + 16 + second_)));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
               static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16;
    };
    // Every load of a step stays before `end`.
    for (; static_cast<std::size_t>(end - begin) >= 32 + size - 1; begin += 32) {
        // Bit i stands for the place begin + i. Taking the lowest bit first and then clearing it
        // keeps the leftmost match first.
        for (std::uint32_t mask = agreeing(begin); mask != 0; mask &= mask - 1) {
            const char* candidate = begin + __builtin_ctz(mask);
            if (std::memcmp(candidate, needle_.data(), size) == 0)
                return candidate;
        }
    }
#endif
    return FindScalar(begin, end);
}

const char* TSubstringFinder::FindScalar(const char* begin, const char* end) const {
    const std::size_t size = needle_.size();
    const char rare = needle_[first_];
    // The last place where the needle still fits. When the vector loop leaves only size - 1 bytes,
    // this lies before begin and the loop does not run.
    const char* const last = end - size;
    for (const char* at = begin + first_; begin <= last; at = begin + first_) {
        const void* hit = std::memchr(at, rare, static_cast<std::size_t>(last - begin) + 1);
        if (hit == nullptr)
            return nullptr;
        // Steps back from the rare byte to where the needle would start; the search range keeps
        // this between the old begin and last.
        begin = static_cast<const char*>(hit) - first_;
        if (std::memcmp(begin, needle_.data(), size) == 0)
            return begin;
        ++begin;
    }
    return nullptr;
}

}  // namespace qm::search
