#pragma once

#include <cstddef>
#include <cstdint>

// Fixed parameters of the -lh5- block format shared by the encoder and the
// decoder.
namespace qm::container::lzh {

constexpr unsigned kDictionaryBits = 13;
constexpr std::size_t kWindowSize = std::size_t{1} << kDictionaryBits;
constexpr std::size_t kWindowMask = kWindowSize - 1;
constexpr unsigned kMaxMatch = 256;
constexpr unsigned kThreshold = 3;

// Literal/length alphabet: the 256 byte values, then match lengths 3 to 256.
constexpr unsigned kLiteralLengthSymbols = 256 + kMaxMatch + 1 - kThreshold;
constexpr unsigned kFirstMatchSymbol = 256;
constexpr unsigned kLiteralLengthCountBits = 9;

// Code-length alphabet: 0 = one zero length, 1 and 2 = runs of zero lengths,
// k >= 3 = a length of k - 2.
constexpr unsigned kCodeLengthSymbols = 19;
constexpr unsigned kCodeLengthCountBits = 5;
constexpr unsigned kShortZeroRunBits = 4;
constexpr unsigned kShortZeroRunBase = 3;
constexpr unsigned kLongZeroRunBase = 20;
// After this many code-length-code lengths a 2-bit count of zeros follows.
constexpr unsigned kCodeLengthZeroSkipAfter = 3;
constexpr unsigned kCodeLengthZeroSkipLimit = 6;

// Distance alphabet: symbol k stands for a distance value of k significant bits.
constexpr unsigned kDistanceSymbols = kDictionaryBits + 1;
constexpr unsigned kDistanceCountBits = 4;

constexpr unsigned kMaxCodeLength = 16;
constexpr unsigned kBlockSizeBits = 16;

// Lengths above this are written in unary after three 1 bits.
constexpr unsigned kLongestPlainLength = 6;

}  // namespace qm::container::lzh
