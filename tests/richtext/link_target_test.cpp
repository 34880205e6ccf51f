/*
 * Covers the path of a link address: read from a HYPERLINK field instruction, written back into
 * one, percent-encoded for use in a URL, and judged by its scheme. Reading is driven by a table,
 * and writing is checked by reading the result back, so those tests do not depend on the exact
 * form of the instruction.
 */
#include "richtext/link_target.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::richtext {
namespace {

struct InstructionCase {
    const char* name;
    std::string instruction;
    // Empty when the instruction is for another field or gives no address.
    std::optional<std::string> target;
};

class HyperlinkInstruction : public ::testing::TestWithParam<InstructionCase> {};

TEST_P(HyperlinkInstruction, YieldsTheTarget) {
    EXPECT_EQ(ParseHyperlinkInstruction(GetParam().instruction), GetParam().target);
}

// The \l argument is joined to the address with a hash sign, while \o and \t take their arguments
// with them, which leaves "u" as the address. In the last case the switch name is one whole
// character of three bytes; skipping a single byte would leave stray continuation bytes in front
// of "£x".
INSTANTIATE_TEST_SUITE_P(
    Cases, HyperlinkInstruction,
    ::testing::Values(
        InstructionCase{"Quoted", "HYPERLINK \"http://a.example/x?y=1\"", "http://a.example/x?y=1"},
        InstructionCase{"Blanks", "  HYPERLINK   \"u\"  ", "u"},
        InstructionCase{"AnyCase", "hyperlink \"u\"", "u"},
        InstructionCase{"Bare", "HYPERLINK http://a.example/", "http://a.example/"},
        InstructionCase{"Location", "HYPERLINK \"file.htm\" \\l \"part\"", "file.htm#part"},
        InstructionCase{"OnlyLocation", "HYPERLINK \\l \"top\"", "#top"},
        InstructionCase{"TooltipAndFrameAreNotTheAddress",
                        "HYPERLINK \\o \"tip\" \\t \"_blank\" \"u\"", "u"},
        InstructionCase{"Escapes", "HYPERLINK \"a\\\"b\\\\c\"", "a\"b\\c"},
        InstructionCase{"Unterminated", "HYPERLINK \"http://a", "http://a"},
        InstructionCase{"Empty", "HYPERLINK \"\"", std::nullopt},
        InstructionCase{"NoArgument", "HYPERLINK", std::nullopt},
        InstructionCase{"OtherField", "PAGE", std::nullopt},
        InstructionCase{"LongerKeyword", "HYPERLINKS \"u\"", std::nullopt},
        InstructionCase{"TrailingSwitch", "HYPERLINK \"u\" \\", "u"},
        InstructionCase{"SwitchNamedByAWideCharacter", "HYPERLINK \\›£x", "£x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HyperlinkInstruction, FormatReadsBackAsTheSameTarget) {
    // These targets contain what the instruction syntax itself uses: quotes, backslashes, a
    // leading hash sign and text that looks like the \l switch.
    for (const std::string target :
         {"http://a.example/", "with \"quotes\" and \\ backslash", "#anchor", "x \\l y", "é€"}) {
        EXPECT_EQ(ParseHyperlinkInstruction(FormatHyperlinkInstruction(target)), target);
    }
}

TEST(HyperlinkInstruction, LongTargetsAreCutOnACharacterBoundary) {
    // The prefix has 7 bytes, so the first é starts at byte kMaxLinkTargetLength - 1 and its
    // second byte would pass the limit. The whole character has to go, which leaves one byte less
    // than the maximum.
    const std::string target = "http://" + std::string(kMaxLinkTargetLength - 8, 'a') + "éé";
    const auto parsed = ParseHyperlinkInstruction(FormatHyperlinkInstruction(target));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, target.substr(0, kMaxLinkTargetLength - 1));
}

TEST(PercentEncodedTarget, EncodesWhatAUrlCannotCarryAndKeepsTheRest) {
    EXPECT_EQ(PercentEncodedTarget("http://a.example/p?q=1&r=%20#frag"),
              "http://a.example/p?q=1&r=%20#frag");
    // Non-ASCII characters are encoded byte by byte, so é becomes %C3%A9. The percent sign is not
    // encoded, as the %20 above shows; otherwise an address already encoded would change its
    // meaning.
    EXPECT_EQ(PercentEncodedTarget("http://a.example/caf\xC3\xA9 \"x\"<y>\\{|}^`\t\x7F"),
              "http://a.example/caf%C3%A9%20%22x%22%3Cy%3E%5C%7B%7C%7D%5E%60%09%7F");
}

TEST(SafeLinkTarget, AllowsOnlyAddressesThatDoNoHarm) {
    for (const char* safe : {"http://a", "HTTPS://a", "mailto:x@y", "ftp://a", "#part"}) {
        EXPECT_TRUE(IsSafeLinkTarget(safe)) << safe;
    }
    for (const char* unsafe : {"javascript:alert(1)", "data:text/html,x", "file:///etc/passwd",
                               "C:\\prog.exe", "", " http://a"}) {
        EXPECT_FALSE(IsSafeLinkTarget(unsafe)) << unsafe;
        EXPECT_FALSE(IsExternalAddress(unsafe)) << unsafe;
    }
    EXPECT_FALSE(IsExternalAddress("#part")) << "an anchor is nothing to hand to the desktop";
}

}  // namespace
}  // namespace qm::richtext
