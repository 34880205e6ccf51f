/*
 * Checks how code lengths are built from symbol frequencies and how codes are assigned to lengths.
 * The tests of built lengths measure how much of the 16-bit code space they take: a complete code
 * fills exactly 65536 units.
 */
#include "container/huffman_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qm::container::lzh {
namespace {

// A code of length n takes 2^(16 - n) units, so {3, 1, 0, 3, 2} gives 8192 + 32768 + 8192 + 16384
// = 65536. Lengths above 16 would make the shift count negative.
std::uint32_t CodeSpace(const std::vector<std::uint8_t>& lengths) {
    std::uint32_t space = 0;
    for (const auto length : lengths) {
        if (length != 0) {
            space += std::uint32_t{1} << (16 - length);
        }
    }
    return space;
}

TEST(HuffmanCode, FrequentSymbolsGetShorterCodesThatFillTheSpace) {
    const std::vector<std::uint32_t> frequencies = {10, 0, 1, 1, 5, 3};
    const auto lengths = BuildCodeLengths(frequencies);
    EXPECT_EQ(lengths[1], 0);
    EXPECT_LE(lengths[0], lengths[4]);
    EXPECT_LE(lengths[4], lengths[5]);
    EXPECT_LE(lengths[5], lengths[2]);
    EXPECT_EQ(CodeSpace(lengths), 1u << 16);
}

TEST(HuffmanCode, FewerThanTwoSymbolsGetNoLengths) {
    EXPECT_EQ(BuildCodeLengths(std::vector<std::uint32_t>{0, 7, 0}),
              (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(BuildCodeLengths(std::vector<std::uint32_t>{0, 0}),
              (std::vector<std::uint8_t>{0, 0}));
}

TEST(HuffmanCode, DeepTreesAreLimitedTo16BitsAndStayComplete) {
    // Thirty Fibonacci frequencies would make an unlimited Huffman tree 29 levels deep.
    std::vector<std::uint32_t> frequencies = {1, 1};
    while (frequencies.size() < 30) {
        frequencies.push_back(frequencies[frequencies.size() - 1] +
                              frequencies[frequencies.size() - 2]);
    }
    const auto lengths = BuildCodeLengths(frequencies);
    EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 16);
    EXPECT_EQ(CodeSpace(lengths), 1u << 16);
    EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 0), 0);
}

TEST(HuffmanCode, CanonicalCodesCountUpByLengthThenSymbol) {
    // Length 1 takes 0, length 2 goes on at (0 + 1) << 1 = 10, length 3 at (10 + 1) << 1 = 110, in
    // binary.
    const std::vector<std::uint8_t> lengths = {3, 1, 0, 3, 2};
    EXPECT_EQ(CanonicalCodes(lengths), (std::vector<std::uint16_t>{0b110, 0b0, 0, 0b111, 0b10}));
}

}  // namespace
}  // namespace qm::container::lzh
