/*
 * Tests two things apart: Sha256 against known digests, and SealPassword with PasswordOpens, which
 * turn a password into an area and later decide whether a given password fits it. Hex and DigestOf
 * only bring digests into a form that can be compared with the expected strings.
 */
#include "engine/table_password.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/sha256.h"

namespace qm::engine {
namespace {

// Writes two lowercase digits for each byte, high half first, so 0xe3 gives e3 and a small byte
// keeps its leading zero.
std::string Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

std::string DigestOf(std::string_view text) {
    // The length is passed along, so an empty input is hashed as zero bytes and no terminator is
    // included.
    return Hex(Sha256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
}

struct DigestCase {
    std::string Input;
    std::string Expected;
};

class Sha256Test : public ::testing::TestWithParam<DigestCase> {};

// Published test vectors, including messages whose padding needs a second
// block (56 bytes) and one longer than a block.
TEST_P(Sha256Test, MatchesPublishedVectors) {
    // With its padding the 56-byte message needs 56 + 1 + 8 = 65 bytes, one more than a block
    // holds.
    EXPECT_EQ(DigestOf(GetParam().Input), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Sha256Test,
    ::testing::Values(
        DigestCase{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        DigestCase{
            "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqk"
            "lmnopqrlmnopqrsmnopqrstnopqrstu",
            "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"}));

TEST(TablePasswordTest, OpensOnlyWithTheSamePasswordIgnoringSurroundingBlanks) {
    const TPasswordArea area = SealPassword("Secret");
    EXPECT_TRUE(PasswordOpens(area, "Secret"));
    EXPECT_TRUE(PasswordOpens(area, "  Secret "));
    EXPECT_FALSE(PasswordOpens(area, "secret"));
    EXPECT_FALSE(PasswordOpens(area, "Secret2"));
    EXPECT_FALSE(PasswordOpens(area, ""));
    EXPECT_FALSE(PasswordOpens(TPasswordArea{}, "Secret"));
}

TEST(TablePasswordTest, KeepsNoReadablePasswordAndSaltsEachSeal) {
    const std::string password = "fifteen chars!!";
    const TPasswordArea first = SealPassword(password);
    const TPasswordArea second = SealPassword(password);
    EXPECT_NE(first, second) << "each seal takes its own salt";
    // Opening gets nothing but the area and the password, so the salt must be kept inside the
    // area.
    EXPECT_TRUE(PasswordOpens(second, password));
    for (const TPasswordArea& area : {first, second}) {
        const std::string bytes(area.begin(), area.end());
        // Looks for single words, so that a password left partly readable is caught too.
        EXPECT_EQ(bytes.find("fifteen"), std::string::npos);
        EXPECT_EQ(bytes.find("chars"), std::string::npos);
    }
}

}  // namespace
}  // namespace qm::engine
