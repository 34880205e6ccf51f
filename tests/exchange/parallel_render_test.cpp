/*
 * Checks that AppendRendered adds the rendered items to a string in their original order and lets
 * a renderer's exception reach the caller.
 */
#include "exchange/parallel_render.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm::exchange {
namespace {

std::vector<int> Numbers(int count) {
    std::vector<int> numbers(static_cast<std::size_t>(count));
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

TEST(AppendRendered, KeepsTheItemsOrderWhateverThePartsAre) {
    // The counts cover no items, one item and larger amounts, among them 256 * 8 + 3 = 2051, which
    // does not divide evenly by 8 or 256.
    for (const int count : {0, 1, 255, 256 * 8 + 3, 20'000}) {
        const std::vector<int> numbers = Numbers(count);
        std::string expected = "head:";
        for (const int n : numbers) {
            expected += std::to_string(n) + ',';
        }
        // Starts with text already present, so the comparison also fails if the string is
        // overwritten instead of appended to.
        std::string out = "head:";
        AppendRendered(out, std::span<const int>(numbers),
                       [](int n) { return std::to_string(n) + ','; });
        EXPECT_EQ(out, expected) << count << " items";
    }
}

TEST(AppendRendered, PassesOnAFailureOfAnyPart) {
    const std::vector<int> numbers = Numbers(20'000);
    std::string out;
    EXPECT_THROW(AppendRendered(out, std::span<const int>(numbers),
                                [](int n) {
                                    // Only the very last item throws, after 19,999 others that
                                    // render normally, so a failure at the far end of the range
                                    // must not get lost.
                                    if (n == 19'999) {
                                        throw std::runtime_error("last item");
                                    }
                                    return std::string("x");
                                }),
                 std::runtime_error);
}

}  // namespace
}  // namespace qm::exchange
