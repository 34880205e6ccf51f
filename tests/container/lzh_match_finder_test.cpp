#include "container/lzh_match_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "codec_test_data.h"

namespace qm::container::lzh {
namespace {

using testing::Bytes;
using testing::RandomBytes;

// Longest match at the position by direct comparison with every earlier
// position in the window, the nearest one among equally long matches.
TMatch NaiveLongest(const std::vector<std::uint8_t>& text, std::size_t position) {
    const std::size_t limit = std::min<std::size_t>(256, text.size() - position);
    TMatch best;
    const std::size_t oldest = position > 8191 ? position - 8191 : 0;
    for (std::size_t candidate = position; candidate-- > oldest;) {
        std::size_t length = 0;
        while (length < limit && text[candidate + length] == text[position + length]) {
            ++length;
        }
        if (length > best.Length) {
            best = {length, position - candidate};
        }
    }
    return best;
}

// Searches no candidate less than the window holds, and never stops early.
constexpr TMatchEffort kExhaustive = {8192, 256, 256};

// The match of every position, each entered in turn; positions too near the
// end to start a match get none.
std::vector<TMatch> FindAll(const std::vector<std::uint8_t>& text,
                            const TMatchEffort& effort = kExhaustive) {
    TMatchFinder finder(effort);
    std::vector<TMatch> matches;
    for (std::size_t position = 0; position < text.size(); ++position) {
        const std::size_t available = std::min<std::size_t>(256, text.size() - position);
        matches.push_back(available < 3
                              ? TMatch{}
                              : finder.Find(text.data() + position,
                                            static_cast<std::uint32_t>(position), available, 0));
    }
    return matches;
}

TEST(MatchFinder, PrefersTheLongerMatchThenTheNearerOne) {
    const auto matches = FindAll(Bytes("abcdXabcdeYabcdZabcde"));
    EXPECT_EQ(matches[16].Length, 5u);
    EXPECT_EQ(matches[16].Distance, 11u);
    const auto tie = FindAll(Bytes("xyz1xyz2xyz"));
    EXPECT_EQ(tie[8].Length, 3u);
    EXPECT_EQ(tie[8].Distance, 4u);
}

// Fields padded with runs of one byte to varying widths, some followed by
// the same text, like the records of a table image.
std::vector<std::uint8_t> PaddedRecords(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> text;
    for (std::size_t i = 0; i < count; ++i) {
        const auto field = RandomBytes(1 + random() % 12, seed + static_cast<std::uint32_t>(i), 4);
        text.insert(text.end(), field.begin(), field.end());
        const std::uint8_t pad = random() % 5 == 0 ? 0xFF : 0;
        text.insert(text.end(), 3 + random() % 40, pad);
        text.push_back(static_cast<std::uint8_t>('A' + random() % 3));
    }
    return text;
}

// Structured text: runs longer and shorter than a match, periodic stretches,
// padded records, copies beyond the window and a small alphabet, so the
// trees see long shared prefixes, replacements and nodes leaving the window.
std::vector<std::uint8_t> DemandingText() {
    auto text = RandomBytes(3000, 21, 3);
    text.insert(text.end(), 700, 'a');
    text.push_back('b');
    text.insert(text.end(), 300, 'a');
    for (int i = 0; i < 900; ++i) {
        text.push_back(static_cast<std::uint8_t>("abcab"[i % 5]));
    }
    const auto records = PaddedRecords(400, 24);
    text.insert(text.end(), records.begin(), records.end());
    const auto more = RandomBytes(5000, 22, 2);
    text.insert(text.end(), more.begin(), more.end());
    text.insert(text.end(), text.begin() + 100, text.begin() + 1200);
    const auto tail = RandomBytes(2000, 23, 4);
    text.insert(text.end(), tail.begin(), tail.end());
    text.insert(text.end(), 20, 0);
    return text;
}

TEST(MatchFinder, AgreesWithExhaustiveSearch) {
    const auto text = DemandingText();
    const auto matches = FindAll(text);
    for (std::size_t position = 0; position < text.size(); ++position) {
        const TMatch expected = NaiveLongest(text, position);
        const TMatch& found = matches[position];
        if (expected.Length < 3) {
            ASSERT_LT(found.Length, 3u) << "at " << position;
            continue;
        }
        ASSERT_EQ(found.Length, expected.Length) << "at " << position;
        ASSERT_EQ(found.Distance, expected.Distance) << "at " << position;
    }
}

// With little effort a search may miss the longest match, but what it finds
// must be real: the bytes agree, and the source lies inside the window.
TEST(MatchFinder, LimitedSearchFindsOnlyRealMatches) {
    const auto text = DemandingText();
    const auto matches = FindAll(text, TMatchEffort{4, 16, 8});
    std::size_t found = 0;
    for (std::size_t position = 0; position < text.size(); ++position) {
        const TMatch& match = matches[position];
        if (match.Length == 0) {
            continue;
        }
        ++found;
        ASSERT_GE(match.Length, 3u) << "at " << position;
        ASSERT_LE(match.Length, NaiveLongest(text, position).Length) << "at " << position;
        ASSERT_GE(match.Distance, 1u);
        ASSERT_LE(match.Distance, std::min<std::size_t>(position, 8191)) << "at " << position;
        ASSERT_TRUE(
            std::equal(text.begin() + static_cast<std::ptrdiff_t>(position),
                       text.begin() + static_cast<std::ptrdiff_t>(position + match.Length),
                       text.begin() + static_cast<std::ptrdiff_t>(position - match.Distance)))
            << "at " << position;
    }
    EXPECT_GT(found, text.size() / 4);
}

// A search that must beat the match of the position before reports only a
// longer one, passing nearer candidates that are merely as long.
TEST(MatchFinder, ReportsOnlyMatchesLongerThanTheOneToBeat) {
    const auto findAtLastFive = [](std::string_view text, std::size_t toBeat) {
        const auto bytes = Bytes(text);
        const auto last = static_cast<std::uint32_t>(bytes.size() - 5);
        TMatchFinder finder(kExhaustive);
        for (std::uint32_t position = 0; position < last; ++position) {
            finder.Insert(bytes.data() + position, position);
        }
        return finder.Find(bytes.data() + last, last, 5, toBeat);
    };
    const TMatch longer = findAtLastFive("abcdeXabcdYabcde", 4);
    EXPECT_EQ(longer.Length, 5u);
    EXPECT_EQ(longer.Distance, 11u);
    EXPECT_EQ(findAtLastFive("abcdXabcdYabcde", 4).Length, 0u);
    EXPECT_EQ(findAtLastFive("abcdXabcdYabcde", 3).Length, 4u);
}

}  // namespace
}  // namespace qm::container::lzh
