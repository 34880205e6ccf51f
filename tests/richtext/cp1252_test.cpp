/*
 * Checks the conversion between Windows-1252 bytes, code points and UTF-8 in both directions,
 * along with the functions that read and append single UTF-8 characters. One table drives single
 * bytes there and back, and a string of all 256 byte values does the same for whole text. A second
 * table feeds in text that has to be refused and checks where the error points. The last two tests
 * cover what happens to invalid code points on output and to malformed bytes on input.
 */
#include "richtext/cp1252.h"

#include <gtest/gtest.h>

#include <string>

#include "richtext/utf8.h"

namespace qm::richtext {
namespace {

struct ByteCase {
    unsigned char byte;
    char32_t code_point;
};

class Cp1252Byte : public ::testing::TestWithParam<ByteCase> {};

TEST_P(Cp1252Byte, DecodesAndEncodesBack) {
    const auto& c = GetParam();
    EXPECT_EQ(Cp1252ToCodePoint(c.byte), c.code_point);
    EXPECT_EQ(CodePointToCp1252(c.code_point), c.byte);
}

INSTANTIATE_TEST_SUITE_P(Table, Cp1252Byte,
                         ::testing::Values(ByteCase{0x00, U'\0'}, ByteCase{0x41, U'A'},
                                           ByteCase{0x7F, U'\x7F'}, ByteCase{0x80, U'€'},
                                           ByteCase{0x8A, U'Š'}, ByteCase{0x93, U'“'},
                                           ByteCase{0x9F, U'Ÿ'}, ByteCase{0xA0, U'\u00A0'},
                                           ByteCase{0xE9, U'é'}, ByteCase{0xFF, U'ÿ'},
                                           // The five bytes the code page leaves open.
                                           ByteCase{0x81, U'\u0081'}, ByteCase{0x8D, U'\u008D'},
                                           ByteCase{0x8F, U'\u008F'}, ByteCase{0x90, U'\u0090'},
                                           ByteCase{0x9D, U'\u009D'}));

TEST(Cp1252, EveryByteSurvivesDecodeThenEncode) {
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop. The zero byte is kept too, since std::string compares by length and not up to a
    // terminator.
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, DecodesToUtf8) {
    // The hex escapes take as many hex digits as follow them, so each one here stands before a
    // character that is not a hex digit.
    EXPECT_EQ(Cp1252ToUtf8("Caf\xE9 \x80 \x93x\x94"), "Café € “x”");
}

TEST(Cp1252, C1ControlsWithoutAByteAreRefused) {
    // U+0080 looks like byte 0x80 but that byte is the euro sign.
    EXPECT_EQ(CodePointToCp1252(U'\u0080'), std::nullopt);
    // Byte 0x9F decodes to U+0178, so U+009F has no byte left, while U+0081 keeps one because its
    // byte is open in the code page.
    EXPECT_EQ(CodePointToCp1252(U'\u009F'), std::nullopt);
}

struct EncodeFailureCase {
    const char* name;
    std::string utf8;
    // Counted in bytes of the UTF-8 input, not in characters: in "é€→ω" the arrow comes after 2 +
    // 3 bytes, hence 5.
    std::size_t offset;
    // Set when the character decodes but has no byte; empty when the UTF-8 itself is malformed.
    std::optional<char32_t> code_point;
};

class Cp1252EncodeFailure : public ::testing::TestWithParam<EncodeFailureCase> {};

TEST_P(Cp1252EncodeFailure, ReportsTheFirstCharacterWithoutAByte) {
    const auto& c = GetParam();
    Cp1252EncodeError error;
    EXPECT_EQ(Utf8ToCp1252(c.utf8, &error), std::nullopt);
    EXPECT_EQ(error.offset, c.offset);
    EXPECT_EQ(error.code_point, c.code_point);
    // The error argument can be left out, and the result must be the same without it.
    EXPECT_EQ(Utf8ToCp1252(c.utf8), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cp1252EncodeFailure,
    ::testing::Values(EncodeFailureCase{"Greek", "ab\xCE\xA9", 2, U'Ω'},
                      EncodeFailureCase{"SecondOfTwo", "é€→ω", 5, U'→'},
                      EncodeFailureCase{"Emoji", "x\xF0\x9F\x98\x80", 1, U'\U0001F600'},
                      EncodeFailureCase{"TruncatedSequence", "a\xE2\x82", 1, std::nullopt},
                      EncodeFailureCase{"LoneContinuation", "\x80", 0, std::nullopt},
                      EncodeFailureCase{"Overlong", "ok\xC0\xAF", 2, std::nullopt},
                      EncodeFailureCase{"EncodedSurrogate", "\xED\xA0\x80", 0, std::nullopt},
                      EncodeFailureCase{"BeyondUnicode", "\xF4\x90\x80\x80", 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, AppendsEachLengthAndReplacesNonCharacters) {
    std::string out;
    // The last two values are spelled char32_t{...} because the list needs a single element type,
    // and a character literal cannot name a surrogate or a value above U+10FFFF. Each of them
    // comes out as U+FFFD.
    for (const char32_t c :
         {U'A', U'é', U'€', U'\U0001F600', char32_t{0xD800}, char32_t{0x110000}}) {
        AppendUtf8(out, c);
    }
    EXPECT_EQ(out, "Aé€\U0001F600\uFFFD\uFFFD");
}

TEST(Utf8, MalformedInputAdvancesOneByteAtATime) {
    const std::string text = "\xE2\x82z\xF0\x9F\x98\x80";
    std::size_t pos = 0;
    EXPECT_EQ(NextUtf8(text, pos), std::nullopt);
    EXPECT_EQ(pos, 1u);
    // Only the 0xE2 was skipped, so 0x82 is now read as a continuation byte on its own and fails
    // too. Skipping by the length that 0xE2 announces would have swallowed the z.
    EXPECT_EQ(NextUtf8(text, pos), std::nullopt);
    EXPECT_EQ(NextUtf8(text, pos), U'z');
    EXPECT_EQ(NextUtf8(text, pos), U'\U0001F600');
    EXPECT_EQ(pos, text.size());
}

}  // namespace
}  // namespace qm::richtext
