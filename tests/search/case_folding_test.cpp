/*
 * Checks FoldText, which brings query and text to a common form so that a plain byte search
 * ignores case, and OriginalSpan, which turns a match in the folded bytes back into a span of the
 * original. Folding can change the length of the text, so an offset found in the folded string
 * must not be used on the original directly.
 */
#include "search/case_folding.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::search {
namespace {

struct FoldCase {
    const char* Name;
    std::string Query;
    std::string Text;
    bool Found;
};

class FoldingTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldingTest, QueryFoundInTextOnlyWhenCaseAloneDiffers) {
    const FoldCase& c = GetParam();
    EXPECT_EQ(FoldText(c.Text).find(FoldText(c.Query)) != std::string::npos, c.Found);
}

// Both sides are folded, so ß matches "SS" whichever of them holds it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoldingTest,
    ::testing::Values(FoldCase{"Ascii", "QUANTUM", "a Quantum leap", true},
                      FoldCase{"Latin1Capitals", "ÉTÉ", "un été", true},
                      FoldCase{"AccentIsNotCase", "ete", "un été", false},
                      FoldCase{"SharpSToDoubleS", "STRASSE", "Straße", true},
                      FoldCase{"DoubleSToSharpS", "straße", "STRASSE", true},
                      FoldCase{"CapitalSharpS", "GROẞ", "groß", true},
                      FoldCase{"LigatureInQuery", "ﬁsh", "FISH", true},
                      FoldCase{"MicroSignAndGreekMu", "Μm", "5 µm", true},
                      FoldCase{"KelvinSign", "\u212Ailo", "kilo", true},
                      FoldCase{"LongS", "ſun", "SUN", true},
                      FoldCase{"Windows1252Extras", "ŒUVRE Š Ž Ÿ", "œuvre š ž ÿ", true},
                      FoldCase{"HookF", "Ƒ", "ƒ", true}, FoldCase{"Greek", "ΣΟΦΙΑ", "σοφια", true},
                      FoldCase{"Cyrillic", "ДОМ", "дом", true},
                      FoldCase{"DottedCapitalI", "İ", "i", false},
                      FoldCase{"LineBreakIsABlank", "two words", "two\nwords", true},
                      FoldCase{"TabIsABlank", "a b", "a\tb", true},
                      FoldCase{"NoBreakSpaceIsABlank", "10 km", "10\u00A0km", true}),
    [](const ::testing::TestParamInfo<FoldCase>& info) { return info.param.Name; });

TEST(FoldingTest, MalformedBytesFoldToTheReplacementCharacter) {
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // \xFF escape.
    EXPECT_EQ(FoldText("A\xFF"
                       "B"),
              "a\uFFFDb");
}

TEST(FoldingTest, NoFoldedTextHoldsAZeroByte) {
    // Without the length 3 the string would end at the zero byte and hold only "a".
    EXPECT_EQ(FoldText(std::string("a\0b", 3)), "a b");
}

TEST(OriginalSpanTest, MapsFoldedBytesBackToWholeCharacters) {
    // "Öl" folds to "öl"; "ß" folds to two bytes, "ss".
    const std::string text = "Öl für Straße";
    const std::string folded = FoldText(text);

    const std::size_t fuer = folded.find("für");
    // Offsets go in as folded bytes, but FirstCharacter counts characters: "Öl " is 4 bytes and 3
    // characters.
    TTextSpan span = OriginalSpan(text, fuer, fuer + std::string("für").size());
    EXPECT_EQ(text.substr(span.Begin, span.End - span.Begin), "für");
    EXPECT_EQ(span.FirstCharacter, 3u);
    EXPECT_EQ(span.CharacterCount, 3u);

    // A match of the second "s" of the folded "ss" takes the whole "ß".
    const std::size_t secondS = folded.find("sse") + 1;
    // The two folded bytes are "se", yet the span widens to "ße", which starts after the 11
    // characters of "Öl für Stra".
    span = OriginalSpan(text, secondS, secondS + 2);
    EXPECT_EQ(text.substr(span.Begin, span.End - span.Begin), "ße");
    EXPECT_EQ(span.FirstCharacter, 11u);
    EXPECT_EQ(span.CharacterCount, 2u);
}

}  // namespace
}  // namespace qm::search
