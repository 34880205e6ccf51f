/*
 * Checks how ReadRtf() turns RTF, or plain text without an RTF header, into a Document of
 * paragraphs and runs. Most tests put a short fragment into the fixed header and trailer of
 * Body(), then compare the result with a Document built by hand, or with the bare strings that
 * Texts() extracts. Parameterised tables cover character format, paragraph format, decoding,
 * damaged input and plain text, and single tests cover groups, font and colour tables, links and
 * nesting depth. Comparing whole documents also catches stray runs, split runs and extra
 * paragraphs, which a check on text alone would miss.
 */
#include "richtext/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/document_builder.h"

namespace qm::richtext {
namespace {

// A body the way the control writes one, around a fragment of paragraph
// content. Font 0 (the default) is Arial, colour 1 red, colour 2 blue.
std::string Body(std::string_view fragment) {
    // The space after \pard ends that control word and is not text, so a fragment may start with a
    // letter. The closing \par ends the fragment's last paragraph, so the fragment "x" gives
    // exactly one paragraph and needs no mark of its own.
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 "
           "Arial;}{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}}\r\n"
           "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
           "\\viewkind4\\uc1\\pard " +
           std::string(fragment) + "\\par\r\n}\r\n";
}

// Joins the runs of a paragraph, so differences in look or link are lost here. An empty paragraph
// still adds an empty string, which lets tests count blank paragraphs.
std::vector<std::string> Texts(const Document& document) {
    std::vector<std::string> texts;
    for (const Paragraph& paragraph : Paragraphs(document)) {
        std::string text;
        for (const Run& run : paragraph.runs) {
            text += run.text;
        }
        texts.push_back(text);
    }
    return texts;
}

// The look of unformatted text inside Body(): \deff0 selects font 0, and no size or colour is set.
// Tests that write their own header without a font table expect a bare Look() instead.
const Look kArial = Look().Font("Arial");

// Inside a test body `Run` names the test's own member function.
using Runs = std::vector<richtext::Run>;

// The name becomes the last part of the test's name, so it must be unique within its table and
// hold only characters that GoogleTest accepts there.
struct FormatCase {
    const char* name;
    const char* fragment;
    CharacterFormat expected;
};

class ReaderCharacterFormat : public ::testing::TestWithParam<FormatCase> {};

// Expects a single run "x", so the control words in front of it must leave behind neither text nor
// an empty run.
TEST_P(ReaderCharacterFormat, AppliesToTheText) {
    const Document document = ReadRtf(Body(GetParam().fragment));
    EXPECT_EQ(document, MakeDocument({MakeParagraph({MakeRun("x", GetParam().expected)})}));
}

// The space after a control word only ends it, so "\b x" yields "x". A font number outside the
// table clears the font, giving Look() and not Arial, while a colour number outside the table
// falls back to automatic, as \cf0 does. Sizes are in half-points: 20 means 10 pt. Zero and
// negative sizes leave the look alone, and 99999999999, which does not fit in 32 bits, ends at the
// cap of 3276.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderCharacterFormat,
    ::testing::Values(
        FormatCase{"DefaultFont", "x", kArial}, FormatCase{"Bold", "\\b x", kArial.Bold()},
        FormatCase{"BoldOne", "\\b1 x", kArial.Bold()}, FormatCase{"BoldOff", "\\b\\b0 x", kArial},
        FormatCase{"Italic", "\\i x", kArial.Italic()},
        FormatCase{"ItalicOff", "\\i\\i0 x", kArial},
        FormatCase{"Underline", "\\ul x", kArial.Underline()},
        FormatCase{"UnderlineNone", "\\ul\\ulnone x", kArial},
        FormatCase{"UnderlineZero", "\\ul\\ul0 x", kArial},
        FormatCase{"DoubleUnderline", "\\uldb x", kArial.Underline()},
        FormatCase{"Strike", "\\strike x", kArial.Strike()},
        FormatCase{"StrikeOff", "\\strike\\strike0 x", kArial},
        FormatCase{"Hidden", "\\v x", kArial.Hidden()},
        FormatCase{"HiddenOff", "\\v\\v0 x", kArial},
        FormatCase{"Font", "\\f1 x", Look().Font("Times New Roman")},
        FormatCase{"UnknownFont", "\\f7 x", Look()},
        FormatCase{"Size", "\\fs20 x", kArial.Size(20)},
        FormatCase{"ZeroSizeIgnored", "\\fs0 x", kArial},
        FormatCase{"NegativeSizeIgnored", "\\fs-4 x", kArial},
        FormatCase{"HugeSizeCapped", "\\fs99999999999 x", kArial.Size(3276)},
        FormatCase{"Colour", "\\cf1 x", kArial.Colour(255, 0, 0)},
        FormatCase{"AutomaticColour", "\\cf2\\cf0 x", kArial},
        FormatCase{"ColourOutOfTable", "\\cf9 x", kArial},
        FormatCase{"PlainResetsAll", "\\b\\i\\ul\\strike\\v\\f1\\fs30\\cf2\\plain x", kArial},
        FormatCase{"LanguageIgnored", "\\lang1036 x", kArial}),
    [](const auto& info) { return std::string(info.param.name); });

struct LayoutCase {
    const char* name;
    const char* fragment;
    ParagraphFormat expected;
};

class ReaderParagraphFormat : public ::testing::TestWithParam<LayoutCase> {};

// The paragraph mark comes from Body(), after the fragment, so the format expected here is the one
// in force when that mark is reached.
TEST_P(ReaderParagraphFormat, AppliesToTheParagraph) {
    const Document document = ReadRtf(Body(GetParam().fragment));
    EXPECT_EQ(document, MakeDocument({MakeParagraph({MakeRun("x", kArial)}, GetParam().expected)}));
}

// GroupScoped closes its group before the mark, so its centring and indent are gone by then. The
// list kind behaves differently: it is set inside the \pn group, yet holds for the paragraph after
// that group closes. The \pntext group repeats the visible marker and must not reach the text. A
// \pnlvlcont paragraph gets no list kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderParagraphFormat,
    ::testing::Values(
        LayoutCase{"Left", "x", Layout()},
        LayoutCase{"Centre", "\\qc x", Layout().Align(Alignment::kCentre)},
        LayoutCase{"Right", "\\qr x", Layout().Align(Alignment::kRight)},
        LayoutCase{"Justify", "\\qj x", Layout().Align(Alignment::kJustify)},
        LayoutCase{"BackToLeft", "\\qc\\ql x", Layout()},
        LayoutCase{"Indents", "\\li720\\fi-360\\ri100 x", Layout().Indents(720, -360, 100)},
        LayoutCase{"Spacing", "\\sb120\\sa240 x", Layout().Spacing(120, 240)},
        LayoutCase{"TabStops", "\\tx720\\tx1440 x", Layout().Tabs({720, 1440})},
        LayoutCase{"PardResets", "\\qc\\li5\\tx9{\\*\\pn\\pnlvlblt}\\pard x", Layout()},
        LayoutCase{"Bullet", "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}x",
                   Layout().List(ListKind::kBullet)},
        LayoutCase{"Numbered", "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta.}}x",
                   Layout().List(ListKind::kNumbered)},
        LayoutCase{"ListContinuation", "{\\*\\pn\\pnlvlcont}x", Layout()},
        LayoutCase{"GroupScoped", "{\\qc\\li720}x", Layout()}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes 40 stops at 100, 200 and so on up to 4000. The first 32 are kept and the later ones
// dropped, so the last one left is 32 * 100 = 3200.
TEST(ReaderParagraphFormat, TabStopsAreCappedLikeTheControl) {
    std::string fragment;
    for (int i = 1; i <= 40; ++i) {
        fragment += "\\tx" + std::to_string(i * 100);
    }
    // The leading space ends the last \tx word; the earlier ones end at the next backslash.
    const Document document = ReadRtf(Body(fragment + " x"));
    ASSERT_EQ(Paragraphs(document).size(), 1u);
    EXPECT_EQ(Paragraphs(document)[0].format.tab_stops.size(), 32u);
    EXPECT_EQ(Paragraphs(document)[0].format.tab_stops.back(), 3200);
}

struct TextCase {
    const char* name;
    const char* fragment;
    const char* expected;
};

class ReaderText : public ::testing::TestWithParam<TextCase> {};

// Compares against a list of one string, so a fragment that wrongly splits the paragraph fails
// even when its characters are right.
TEST_P(ReaderText, Decodes) {
    EXPECT_EQ(Texts(ReadRtf(Body(GetParam().fragment))),
              std::vector<std::string>{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderText,
    ::testing::Values(
        TextCase{"Tab", "a\\tab b", "a\tb"}, TextCase{"RawTab", "a\tb", "a\tb"},
        TextCase{"LineBreak", "a\\line b", "a\nb"},
        TextCase{"Symbols", "\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote",
                 "—–•‘’“”"},
        TextCase{"Spaces", "a\\~b\\emspace c\\enspace d", "a\u00A0b\u2003c\u2002d"},
        TextCase{"Hyphens", "a\\-b\\_c", "ab\u2011c"},
        TextCase{"CodePage", "caf\\'e9 \\'80 \\'93", "café € “"},
        TextCase{"UndefinedCodePageByte", "\\'81\\'9d", "\u0081\u009D"},
        TextCase{"ControlBytesDropped", "a\\'01\\'0d\\'0a\\'00b", "ab"},
        TextCase{"Escapes", "\\\\\\{\\}", "\\{}"}, TextCase{"Unicode", "\\u233?", "é"},
        TextCase{"UnicodeSkipsEscapedFallback", "\\u8364\\'80x", "€x"},
        TextCase{"UnicodeWithoutFallback", "\\uc0\\u233 x", "éx"},
        TextCase{"UnicodeSkipsTwo", "\\uc2\\u233 abc", "éc"},
        TextCase{"FallbackSkipsControlWords", "\\uc2\\u233\\b\\i x", "éx"},
        TextCase{"FallbackEndsWithTheGroup", "{\\uc3\\u233 a}bc", "ébc"},
        TextCase{"SkipCountIsGroupScoped", "{\\uc0}\\u233 ab", "éb"},
        TextCase{"NegativeUnicode", "\\u-3913?", "\uF0B7"},
        TextCase{"SurrogatePair", "\\u-10179?\\u-8704?", "\U0001F600"},
        TextCase{"LoneHighSurrogate", "\\u-10179?x", "\uFFFDx"},
        TextCase{"LoneLowSurrogate", "x\\u-8704?", "x\uFFFD"},
        TextCase{"HighSurrogateBeforeGroupEnd", "{\\u-10179?}x", "\uFFFDx"},
        TextCase{"UnicodeTooSmall", "\\u-99999?", "\uFFFD"},
        TextCase{"UnicodeTooLarge", "\\u1114112?", "\uFFFD"},
        TextCase{"UnicodeNul", "a\\u0?b", "ab"}, TextCase{"UnknownWord", "a\\unknownword b", "ab"},
        TextCase{"UnknownIgnorableDestination", "a{\\*\\unknown skipped {\\b nested}}b", "ab"},
        TextCase{"IgnorableKnownWord", "a{\\*\\b skipped}b", "ab"},
        TextCase{"ListMarkerText", "{\\pntext\\f1\\'b7\\tab}x", "x"},
        TextCase{"Picture", "{\\pict\\wmetafile8\\picw10 0123abcd}x", "x"},
        TextCase{"BinaryWithBraces", "{\\pict\\bin4 }}}{x}y", "y"},
        TextCase{"BinaryInsideSkippedGroup", "{\\*\\objdata\\bin3 {{{}y", "y"},
        TextCase{"Object",
                 "{\\object\\objemb{\\*\\objclass Sample}{\\*\\objdata 01}{\\result{\\pict 00}}}x",
                 "x"},
        TextCase{"HeaderFooterInfo", "{\\header h}{\\footer f}{\\info{\\title t}}x", "x"},
        TextCase{"StyleSheet", "{\\stylesheet{\\s0 Normal;}}x", "x"},
        TextCase{"FieldResultWithoutField", "{\\fldrslt plain}", "plain"},
        TextCase{"InstructionWithoutField", "{\\*\\fldinst HYPERLINK \"u\"}x", "x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Body() adds the mark that closes "c", so four strings are expected and no fifth, empty one. A
// backslash right before a line end acts as \par.
TEST(ReaderStructure, ParagraphMarksSplitParagraphs) {
    EXPECT_EQ(Texts(ReadRtf(Body("a\\par b\\par\\par c"))),
              (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(Texts(ReadRtf(Body("a\\\r\nb"))), (std::vector<std::string>{"a", "b"}));
}

// The end of input closes a paragraph that has text, with the format in force at that point. A
// mark at the very end opens no further empty paragraph, and a body without text has no paragraphs
// at all.
TEST(ReaderStructure, TextAfterTheLastMarkIsAParagraph) {
    EXPECT_EQ(Texts(ReadRtf("{\\rtf1 a\\par b}")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Texts(ReadRtf("{\\rtf1 a\\par}")), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Texts(ReadRtf("{\\rtf1 \\qc a")), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Paragraphs(ReadRtf("{\\rtf1 \\qc a"))[0].format.alignment, Alignment::kCentre);
    EXPECT_TRUE(Paragraphs(ReadRtf("{\\rtf1}")).empty());
}

// In "{\b  more}" the first space ends the control word and the second is text. Bold ends with the
// group and is switched on again for " again", yet both pieces form one run, because runs merge by
// equal look and not by group.
TEST(ReaderStructure, GroupsRestoreFormattingAndRunsWithOneLookMerge) {
    const Document document = ReadRtf(Body("{\\b bold }plain{\\b  more}\\b  again"));
    EXPECT_EQ(
        document,
        MakeDocument({MakeParagraph({MakeRun("bold ", kArial.Bold()), MakeRun("plain", kArial),
                                     MakeRun(" more again", kArial.Bold())})}));
}

// Here \par stands inside the group, so centring is still in force at the mark. The GroupScoped
// case above has its mark outside and gets the default layout.
TEST(ReaderStructure, ParagraphPropertiesInsideAGroupEndWithIt) {
    const Document document = ReadRtf(Body("{\\qc centred\\par}left"));
    ASSERT_EQ(Paragraphs(document).size(), 2u);
    EXPECT_EQ(Paragraphs(document)[0].format.alignment, Alignment::kCentre);
    EXPECT_EQ(Paragraphs(document)[1].format.alignment, Alignment::kLeft);
}

// \deff1 comes before the font table, so the number can only be turned into a name once the table
// has been read. \plain goes back to that default font, Beta, and not to font 0.
TEST(ReaderFonts, DefaultFontComesFromDeff) {
    const Document document =
        ReadRtf("{\\rtf1\\deff1{\\fonttbl{\\f0 Alpha;}{\\f1 Beta;}}x\\f0 y\\plain z}");
    EXPECT_EQ(document, MakeDocument({MakeParagraph({MakeRun("x", Look().Font("Beta")),
                                                     MakeRun("y", Look().Font("Alpha")),
                                                     MakeRun("z", Look().Font("Beta"))})}));
}

// A bare semicolon ends an entry, while one written as \'3b belongs to the name. The nested
// \panose group is skipped without ending the name, so the \'e9 after it is still appended.
TEST(ReaderFonts, TableEntriesMayOmitBracesAndEscapeSemicolons) {
    const Document document = ReadRtf(
        "{\\rtf1{\\fonttbl\\f0\\fnil Alpha;\\f1\\fnil A\\'3bB{\\*\\panose 0203}\\'e9;}\\f1 x}");
    ASSERT_EQ(Paragraphs(document).size(), 1u);
    EXPECT_EQ(Paragraphs(document)[0].runs[0].format.font, "A;Bé");
}

// The name is é and 39 digits, and what remains is é and 30 digits: 31 characters. As é takes two
// bytes in UTF-8, the result is 32 bytes long, so the limit is not a count of UTF-8 bytes.
TEST(ReaderFonts, NamesAreCutToTheControlsLimit) {
    const Document document =
        ReadRtf("{\\rtf1{\\fonttbl{\\f0 \\'e9123456789012345678901234567890123456789;}}\\f0 x}");
    ASSERT_EQ(Paragraphs(document).size(), 1u);
    EXPECT_EQ(Paragraphs(document)[0].runs[0].format.font, "é123456789012345678901234567890");
}

// Entry 0 is usually empty and means automatic. Here it holds 1, 2, 3, so text without any \cf
// takes that colour, and the empty entry 1 makes \cf1 the automatic one.
TEST(ReaderColours, TableWithoutAutomaticEntryColoursDefaultText) {
    const Document document = ReadRtf("{\\rtf1{\\colortbl\\red1\\green2\\blue3;;}x\\cf1 y}");
    EXPECT_EQ(document, MakeDocument({MakeParagraph(
                            {MakeRun("x", Look().Colour(1, 2, 3)), MakeRun("y", Look())})}));
}

// The instruction sits in a group of its own inside \fldinst, so its text has to be collected
// across nested groups.
constexpr const char* kLinkField =
    "{\\field{\\*\\fldinst{HYPERLINK \"http://a.example/\"}}{\\fldrslt{\\ul\\cf2 text}}}";

TEST(ReaderLinks, FieldResultLinksToTheInstructionsTarget) {
    const Document document = ReadRtf(Body(std::string("See ") + kLinkField + " after"));
    EXPECT_EQ(document,
              MakeDocument({MakeParagraph(
                  {MakeRun("See ", kArial),
                   MakeRun("text", kArial.Underline().Colour(0, 0, 255), "http://a.example/"),
                   MakeRun(" after", kArial)})}));
}

// PAGE yields no target, so its "7" merges with the space after the field into one unlinked run.
// Text placed directly in the field group, outside instruction and result, is dropped.
TEST(ReaderLinks, OtherFieldsShowTheirResultWithoutLink) {
    const Document document =
        ReadRtf(Body("{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} {\\field junk{\\*\\fldinst "
                     "HYPERLINK \"u\"}more junk{\\fldrslt t}}"));
    ASSERT_EQ(Paragraphs(document).size(), 1u);
    EXPECT_EQ(Paragraphs(document)[0].runs,
              (Runs{MakeRun("7 ", kArial), MakeRun("t", kArial, "u")}));
}

// The outer target wins for the inner result as well, which leaves "abc" as a single run.
TEST(ReaderLinks, LinksDoNotNest) {
    const Document document =
        ReadRtf(Body("{\\field{\\*\\fldinst HYPERLINK \"outer\"}{\\fldrslt a{\\field{\\*\\fldinst "
                     "HYPERLINK \"inner\"}{\\fldrslt b}}c}}"));
    ASSERT_EQ(Paragraphs(document).size(), 1u);
    EXPECT_EQ(Paragraphs(document)[0].runs, (Runs{MakeRun("abc", kArial, "outer")}));
}

// The second instruction comes after a result and is ignored, so "y" still links to "a". In the
// second field "z" has no instruction before it and stays unlinked, which leaves the \field within
// it free to set its own target, "c".
TEST(ReaderLinks, InstructionIsFinalOnceTheResultStarts) {
    const Document document = ReadRtf(Body(
        "{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt x}{\\*\\fldinst HYPERLINK \"b\"}"
        "{\\fldrslt y}}{\\field\\fldrslt z\\field{\\*\\fldinst HYPERLINK \"c\"}{\\fldrslt w}}"));
    ASSERT_EQ(Paragraphs(document).size(), 1u);
    EXPECT_EQ(Paragraphs(document)[0].runs,
              (Runs{MakeRun("xy", kArial, "a"), MakeRun("z", kArial), MakeRun("w", kArial, "c")}));
}

// Adjacent results merge only when their targets match: "b" and "c" join, while "a" stays apart
// although its look is the same.
TEST(ReaderLinks, NeighbouringFieldsKeepTheirOwnTargets) {
    const Document document =
        ReadRtf(Body("{\\field{\\*\\fldinst HYPERLINK \"one\"}{\\fldrslt a}}"
                     "{\\field{\\*\\fldinst HYPERLINK \"two\"}{\\fldrslt b}}"
                     "{\\field{\\*\\fldinst HYPERLINK \"two\"}{\\fldrslt c}}"));
    ASSERT_EQ(Paragraphs(document).size(), 1u);
    EXPECT_EQ(Paragraphs(document)[0].runs,
              (Runs{MakeRun("a", kArial, "one"), MakeRun("bc", kArial, "two")}));
}

// The result switches bold 200 times, but the link is limited to 64 runs; the 65th is the text
// after the field. Changes of look beyond the limit are dropped, not the characters, which the
// last check confirms.
TEST(ReaderLinks, ALinkChangesItsLookABoundedNumberOfTimes) {
    std::string result;
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        result += i % 2 == 0 ? "\\b x" : "\\b0 y";
        expected += i % 2 == 0 ? "x" : "y";
    }
    const Document document = ReadRtf(
        Body("{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt " + result + "}}\\b0 after"));
    ASSERT_EQ(Paragraphs(document).size(), 1u);
    const auto runs = Paragraphs(document)[0].runs;
    EXPECT_EQ(runs.size(), 65u);
    EXPECT_EQ(runs.back(), MakeRun("after", kArial));
    EXPECT_EQ(Texts(document)[0], expected + "after");
}

// The "x" lies too deep and is dropped, but the braces around it must still be counted. Otherwise
// one of the closing braces would end the document early and "b" would be lost.
TEST(ReaderHostile, NestingBeyondTheLimitIsDropped) {
    const std::string body =
        "{\\rtf1 a" + std::string(100000, '{') + "x" + std::string(100000, '}') + "b\\par}";
    EXPECT_EQ(Texts(ReadRtf(body)), (std::vector<std::string>{"ab"}));
}

// With the outer group this makes 251 levels, which must be read in full.
TEST(ReaderHostile, NestingUpToTheLimitIsRead) {
    const std::string body =
        "{\\rtf1 a" + std::string(250, '{') + "x" + std::string(250, '}') + "b\\par}";
    EXPECT_EQ(Texts(ReadRtf(body)), (std::vector<std::string>{"axb"}));
}

// Holds a complete input that does not pass through Body(), since the damage often lies in the
// header or at the very end.
struct DamagedCase {
    const char* name;
    const char* body;
    std::vector<std::string> expected;
};

class ReaderDamaged : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(ReaderDamaged, ReadsWhatItCan) {
    EXPECT_EQ(Texts(ReadRtf(GetParam().body)), GetParam().expected);
}

// The brace that matches the opening one ends the document, so "b}c" is ignored. A skip count of
// 2147483647 stops at the end of its group, and "d" is read again. A binary length of that size
// swallows the rest of the input but keeps the "a" before it. "{\rtf" alone already counts as RTF
// and gives an empty document.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderDamaged,
    ::testing::Values(DamagedCase{"ExtraClosingBrace", "{\\rtf1 a}b}c", {"a"}},
                      DamagedCase{"MissingClosingBraces", "{\\rtf1 {\\b a{\\i b", {"ab"}},
                      DamagedCase{"HugeSkipCount", "{\\rtf1 {\\uc2147483647\\u233 abc}d}", {"éd"}},
                      DamagedCase{"HugeBinary", "{\\rtf1 a\\bin2147483647 xyz", {"a"}},
                      DamagedCase{"TruncatedEscape", "{\\rtf1 a\\'4", {"a"}},
                      DamagedCase{"TruncatedWord", "{\\rtf1 a\\", {"a"}},
                      DamagedCase{"OnlyHeader", "{\\rtf", {}},
                      DamagedCase{"UnterminatedFontTable", "{\\rtf1{\\fonttbl{\\f0 Arial", {}},
                      DamagedCase{
                          "UnterminatedField", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"u", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlainCase {
    const char* name;
    std::string body;
    std::vector<std::string> expected;
};

class ReaderPlainText : public ::testing::TestWithParam<PlainCase> {};

// Plain text has no font table or default font, so both formats must equal their default values.
TEST_P(ReaderPlainText, HasOneParagraphPerLine) {
    const Document document = ReadRtf(GetParam().body);
    EXPECT_EQ(Texts(document), GetParam().expected);
    for (const Paragraph& paragraph : Paragraphs(document)) {
        EXPECT_EQ(paragraph.format, ParagraphFormat{});
        for (const auto& run : paragraph.runs) {
            EXPECT_EQ(run.format, CharacterFormat{});
        }
    }
}

// A line end closes its line and does not open another: "x\n\ny\n\n" gives four lines, not five,
// and \r\n counts once. Bytes are decoded as Windows-1252, so 0x80 becomes €, and the control byte
// 0x01 is dropped. Input is RTF only if it starts with the header; one leading space turns the
// braces and control words into text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderPlainText,
    ::testing::Values(PlainCase{"Empty", "", {}}, PlainCase{"OneLine", "one", {"one"}},
                      PlainCase{"LineEnds", "a\r\nb\nc\rd\n", {"a", "b", "c", "d"}},
                      PlainCase{"EmptyLines", "x\n\ny\n\n", {"x", "", "y", ""}},
                      PlainCase{"CodePage", "caf\xE9\t\x80\x01", {"café\t€"}},
                      PlainCase{"RtfMustComeFirst", " {\\rtf1 x}", {" {\\rtf1 x}"}},
                      PlainCase{"NotQuiteRtf", "{\\rt", {"{\\rt"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm::richtext
