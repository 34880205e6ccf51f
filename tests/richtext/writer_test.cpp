/*
 * Checks WriteRtf in two ways: against expected RTF text, and by reading its output back with
 * ReadRtf and comparing documents. The first tests pin the control words, their order and what is
 * left out when formatting stays the same; most look for a fragment, so that changes elsewhere in
 * the output do not break them. The WriterText cases pin how single characters are escaped. The
 * WriterRoundTrip cases set writer and reader against each other, so their documents must already
 * have the form the reader yields, with a paragraph at the end of every cell.
 */
#include "richtext/writer.h"

#include <gtest/gtest.h>

#include <string>

#include "richtext/document_builder.h"
#include "richtext/reader.h"

namespace qm::richtext {
namespace {

using Runs = std::vector<richtext::Run>;

// \fs counts half points, so size 20 is 10 point. As the object is const, chained calls such as
// Bold() cannot alter it, and tests may vary it freely.
const Look kArial = Look().Font("Arial").Size(20);

TEST(Writer, WritesInTheControlsStyle) {
    const Document document =
        MakeDocument({MakeParagraph({MakeRun("Hello ", kArial), MakeRun("world", kArial.Bold())}),
                      MakeParagraph({MakeRun("é€Ω", kArial.Colour(255, 0, 0))},
                                    Layout().Align(Alignment::kCentre))});
    EXPECT_EQ(WriteRtf(document),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 "
              "Arial;}}\r\n"
              "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
              "\\viewkind4\\uc1\\pard\\f0\\fs20 Hello \\b world\\par\r\n"
              "\\pard\\qc\\cf1\\b0\\'e9\\'80\\u937?\\par\r\n"
              "}\r\n");
}

// With no runs the font table is still written, though empty, while the colour table is left out
// altogether.
TEST(Writer, EmptyDocumentHasHeaderOnly) {
    EXPECT_EQ(WriteRtf(Document{}),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl}\r\n\\viewkind4\\uc1}\r\n");
}

// Each run is written as its difference from the one before. From C to D bold ends but italic goes
// on, so \b0 stands alone; from E to F font and size are not repeated. G goes back to the
// automatic colour through \cf0, the colour table's empty first entry. The space before each
// letter ends the last control word and is not text.
TEST(Writer, WritesOnlyTheControlWordsThatChange) {
    const Look times = Look().Font("Times New Roman").Size(24);
    const Document document = MakeDocument({MakeParagraph(
        {MakeRun("A", kArial), MakeRun("B", kArial.Bold()), MakeRun("C", kArial.Bold().Italic()),
         MakeRun("D", kArial.Italic()), MakeRun("E", times),
         MakeRun("F", times.Underline().Strike().Colour(0, 0, 255)), MakeRun("G", times)})});
    const std::string rtf = WriteRtf(document);
    EXPECT_NE(rtf.find("\\pard\\f0\\fs20 A\\b B\\i C\\b0 D\\f1\\fs24\\i0 E\\cf1\\ul\\strike "
                       "F\\cf0\\ulnone\\strike0 G\\par"),
              std::string::npos)
        << rtf;
}

// Look() names no font, and no \f word can express that, so the way back from Arial is \plain.
// That resets all character formatting, which ends bold without a \b0 and is followed by the size
// again. A \deff would give the unnamed runs a font, so none may appear.
TEST(Writer, DefaultFontNeedsPlainAndNoDefaultFontNumber) {
    const Document document = MakeDocument({MakeParagraph(
        {MakeRun("a", Look()), MakeRun("b", Look().Font("Arial").Bold()), MakeRun("c", Look())})});
    const std::string rtf = WriteRtf(document);
    EXPECT_EQ(rtf.find("\\deff"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\pard\\fs24 a\\f0\\b b\\plain\\fs24 c\\par"), std::string::npos) << rtf;
}

TEST(Writer, ListsCarryTheControlsMarkup) {
    const Document document = MakeDocument({
        MakeParagraph({MakeRun("one", kArial)}, Layout().List(ListKind::kBullet)),
        MakeParagraph({MakeRun("first", kArial)}, Layout().List(ListKind::kNumbered)),
        MakeParagraph({MakeRun("second", kArial)}, Layout().List(ListKind::kNumbered)),
    });
    const std::string rtf = WriteRtf(document);
    // No run asks for Symbol; the bullet does, and so it gets a font table entry of its own, whose
    // number \pnf1 and \pntext\f1 use.
    EXPECT_NE(rtf.find("{\\f1\\fnil\\fcharset2 Symbol;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb"
                       "\\'b7}}\\f0\\fs20 one\\par"),
              std::string::npos)
        << rtf;
    // Only the first item of the numbered list carries the \pn group with its start number. The
    // second adds just its \pntext, with the number counted on to 2, and needs no \pard because
    // its paragraph format is the same.
    EXPECT_NE(rtf.find("\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pnindent0\\pnstart1\\pndec{"
                       "\\pntxta.}}first\\par\r\n{\\pntext 2.\\tab}second\\par"),
              std::string::npos)
        << rtf;
}

TEST(Writer, LinksAreHyperlinkFieldsWhoseFormattingEndsWithThem) {
    const Document document = MakeDocument({MakeParagraph(
        {MakeRun("see ", kArial), MakeRun("here", kArial.Underline(), "http://a.example/\"q\""),
         MakeRun(" now", kArial)})});
    const std::string rtf = WriteRtf(document);
    EXPECT_NE(rtf.find("\\f0\\fs20 see {\\field{\\*\\fldinst{HYPERLINK "
                       "\"http://a.example/\\\\\"q\\\\\"\"}}{\\fldrslt{\\ul here}}} now\\par"),
              std::string::npos)
        << rtf;
}

// Hidden text is kept in the file between \v and \v0, not dropped, so that reading can restore it.
TEST(Writer, HiddenTextIsMarkedAsSuch) {
    const std::string rtf = WriteRtf(MakeDocument({MakeParagraph(
        {MakeRun("a", kArial), MakeRun("b", kArial.Hidden()), MakeRun("c", kArial)})}));
    EXPECT_NE(rtf.find("\\f0\\fs20 a\\v b\\v0 c\\par"), std::string::npos) << rtf;
}

// Takes both arguments by value and moves them on, so a caller passing a named format, such as
// `boxed`, keeps its own.
Cell TextCell(std::string text, CellFormat format) {
    return MakeCell({MakeParagraph({MakeRun(std::move(text), kArial)})}, std::move(format));
}

// A cell's borders and merge words come before its \cellx, which closes the definition. Defaults
// are left out: the left border has no \brdrcf, the bottom one, of width 0, no \brdrw, and the
// plain second cell is a bare \cellx2000. Gap and left edge are written even when 0. The \pard
// before "after" is what takes that paragraph out of the table.
TEST(Writer, TablesCarryTheControlsRowMarkup) {
    CellFormat boxed = MakeCellFormat(1000, Merge::kFirst, Merge::kContinued);
    boxed.borders.left = MakeBorder(BorderStyle::kSingle, 10);
    boxed.borders.bottom = MakeBorder(BorderStyle::kDouble, 0, Colour{255, 0, 0});
    const Document document = MakeDocument(
        {MakeTable({MakeRow({TextCell("a", boxed), TextCell("b", MakeCellFormat(2000))}, 108, -108),
                    MakeRow({TextCell("c", MakeCellFormat(900))})}),
         MakeParagraph({MakeRun("after", kArial)})});
    const std::string rtf = WriteRtf(document);
    EXPECT_NE(rtf.find("\\viewkind4\\uc1\\trowd\\trgaph108\\trleft-108\\clbrdrl\\brdrw10\\brdrs"
                       "\\clbrdrb\\brdrdb\\brdrcf1\\clmgf\\clvmrg\\cellx1000\\cellx2000"
                       "\\pard\\intbl\\f0\\fs20 a\\cell b\\cell\\row\r\n"
                       "\\trowd\\trgaph0\\trleft0\\cellx900\\pard\\intbl c\\cell\\row\r\n"
                       "\\pard after\\par\r\n"),
              std::string::npos)
        << rtf;
}

// An outer row states its definition before its cells, a nested row after them, in the
// \nesttableprops group that also holds \nestrow. The \nonesttables group gives readers without
// nested tables a paragraph break instead. The \pard\intbl that follows drops \itap2, so the empty
// paragraph and its \cell belong to the outer row again.
TEST(Writer, NestedRowsCarryTheirDefinitionAfterTheirCells) {
    const Document document = MakeDocument({MakeTable({MakeRow(
        {MakeCell({MakeTable({MakeRow({TextCell("in", MakeCellFormat(500))})}), MakeParagraph({})},
                  MakeCellFormat(1000))})})});
    const std::string rtf = WriteRtf(document);
    EXPECT_NE(rtf.find("\\cellx1000\\pard\\intbl\\itap2\\f0\\fs20 in\\nestcell{\\*\\nesttableprops"
                       "\\trowd\\trgaph0\\trleft0\\cellx500\\nestrow}{\\nonesttables\\par}\r\n"
                       "\\pard\\intbl\\cell\\row\r\n"),
              std::string::npos)
        << rtf;
}

// The editor always has a paragraph after a table; a model without one
// gets it on the way.
TEST(Writer, ACellEndsWithAParagraph) {
    const Table inner = MakeTable({MakeRow({TextCell("in", MakeCellFormat(500))})});
    const Document document = MakeDocument({MakeTable(
        {MakeRow({MakeCell({inner}, MakeCellFormat(1000)), MakeCell({}, MakeCellFormat(2000))})})});
    // Both cells gain an empty paragraph: the first because it ended in a table, the second
    // because it had no blocks at all. Such a document therefore does not read back equal to
    // itself and cannot serve as a round-trip case below.
    const Document expected =
        MakeDocument({MakeTable({MakeRow({MakeCell({inner, Paragraph{}}, MakeCellFormat(1000)),
                                          MakeCell({Paragraph{}}, MakeCellFormat(2000))})})});
    EXPECT_EQ(ReadRtf(WriteRtf(document)), expected) << WriteRtf(document);
}

struct EscapeCase {
    const char* name;
    std::string text;
    // What follows \fs24 directly, including the space that ends that control word when the text
    // starts with an ordinary character: "a 1-2" gives " a 1-2". An escape starts with a
    // backslash, which ends the word by itself, so "é€" gives "\'e9\'80" with no space.
    std::string rtf;
};

class WriterText : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(WriterText, Escapes) {
    const std::string rtf =
        WriteRtf(MakeDocument({MakeParagraph({MakeRun(GetParam().text, Look())})}));
    // The fragment is fixed on both sides, from \pard to the closing brace, so nothing extra can
    // stand before or after the escaped text.
    EXPECT_NE(rtf.find("\\pard\\fs24" + GetParam().rtf + "\\par\r\n}"), std::string::npos) << rtf;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriterText,
    ::testing::Values(EscapeCase{"Ascii", "a 1-2", " a 1-2"},
                      EscapeCase{"Specials", "{a}\\", "\\{a\\}\\\\"},
                      EscapeCase{"CodePage", "é€", "\\'e9\\'80"},
                      EscapeCase{"UndefinedCodePageByte", "\u0081", "\\'81"},
                      EscapeCase{"C1ControlWithoutByte", "\u0080", "\\u128?"},
                      EscapeCase{"BeyondCodePage", "Ω日", "\\u937?\\u26085?"},
                      EscapeCase{"UpperHalfOfThePlaneIsNegative", "\uFF21", "\\u-223?"},
                      EscapeCase{"SurrogatePair", "\U0001F600", "\\u-10179?\\u-8704?"},
                      EscapeCase{"TabAndLineBreak", "a\tb\nc", " a\\tab b\\line c"},
                      EscapeCase{"ControlCharacter", "\x01", "\\'01"},
                      EscapeCase{"MalformedUtf8", "\xFF", "\\u-3?"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RoundTripCase {
    const char* name;
    Document document;
};

class WriterRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(WriterRoundTrip, ReadsBackTheSameDocument) {
    const Document& document = GetParam().document;
    // The whole documents are compared, so a loss on either side shows. An error that writer and
    // reader make alike does not; that takes the exact texts above.
    EXPECT_EQ(ReadRtf(WriteRtf(document)), document) << WriteRtf(document);
}

Document OneParagraph(Runs runs, ParagraphFormat format = {}) {
    return MakeDocument({MakeParagraph(std::move(runs), std::move(format))});
}

// Cells with several paragraphs of their own formats, lists and links, rows
// of different shapes, tables between paragraphs.
Document TablesDocument() {
    // Each list paragraph is used twice in a row in one cell, so that both the start and the
    // continuation of a list are read back inside a table.
    const Paragraph bullet =
        MakeParagraph({MakeRun("item", kArial)}, Layout().List(ListKind::kBullet));
    const Paragraph numbered =
        MakeParagraph({MakeRun("step", kArial.Italic())}, Layout().List(ListKind::kNumbered));
    // The boundary of -50 lies left of the previous cell's 1000, and the next one is the largest
    // 32-bit signed integer: boundaries must come back as given, neither sorted nor clamped.
    CellFormat merged = MakeCellFormat(-50, Merge::kContinued, Merge::kFirst);
    merged.borders.top = MakeBorder(BorderStyle::kThick, 40, Colour{0, 0, 255});
    // The style is none but the width is not 0, and the width has to survive.
    merged.borders.right = MakeBorder(BorderStyle::kNone, 5);
    // The two numbers after a row's cells are its gap and left edge. RTF marks rows, not tables,
    // and rows in direct succession read as one table, so the paragraph "between" is needed to
    // keep these two tables apart.
    return MakeDocument(
        {MakeParagraph({MakeRun("before", kArial)}, Layout().Align(Alignment::kCentre)),
         MakeTable({MakeRow({MakeCell({bullet, bullet, numbered, numbered,
                                       MakeParagraph({MakeRun("right", kArial)},
                                                     Layout().Align(Alignment::kRight))},
                                      MakeCellFormat(1000)),
                             MakeCell({MakeParagraph({})}, merged),
                             MakeCell({MakeParagraph({MakeRun("see ", kArial),
                                                      MakeRun("x", kArial, "http://x/")})},
                                      MakeCellFormat(2147483647))},
                            -3, 2147483647),
                    MakeRow({TextCell("only", MakeCellFormat(0))}, 108, -108)}),
         MakeParagraph({MakeRun("between", Look())}),
         MakeTable({MakeRow({TextCell("second", MakeCellFormat(300))})}), MakeParagraph({})});
}

Document BordersDocument() {
    std::vector<Cell> cells;
    // Counts on consecutive enumerators from 0 with kOutset as the last; a style added after it
    // would go untested.
    for (int style = 0; style <= static_cast<int>(BorderStyle::kOutset); ++style) {
        CellFormat format = MakeCellFormat(100 * (style + 1));
        format.borders.bottom = MakeBorder(static_cast<BorderStyle>(style), style);
        // Black is named outright here, while the bottom border names no colour, so the two must
        // stay distinct on reading.
        format.borders.left = MakeBorder(static_cast<BorderStyle>(style), 10, Colour{0, 0, 0});
        cells.push_back(TextCell(std::to_string(style), format));
    }
    return MakeDocument({MakeTable({MakeRow(std::move(cells))})});
}

// Three tables deep, with paragraphs before and after the nested ones and a
// nested table of two rows.
Document NestedDocument() {
    // Built from the innermost table outwards, as each is copied into a cell of the next.
    const Table third = MakeTable({MakeRow({TextCell("3", MakeCellFormat(100))})});
    // Only the first of these rows sets a gap, 5, so a definition carried over to the next row or
    // to another depth would show up as a difference.
    const Table second = MakeTable(
        {MakeRow(
             {MakeCell({third, MakeParagraph({MakeRun("after 3", kArial)})}, MakeCellFormat(200)),
              TextCell("2b", MakeCellFormat(300))},
             5),
         MakeRow({TextCell("2c", MakeCellFormat(250))})});
    return MakeDocument({MakeTable({MakeRow(
        {MakeCell({MakeParagraph({MakeRun("before 2", kArial)}, Layout().Indents(100, 0, 0)),
                   second, MakeParagraph({})},
                  MakeCellFormat(1000)),
         TextCell("1b", MakeCellFormat(2000))})})});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriterRoundTrip,
    ::testing::Values(
        RoundTripCase{"Empty", Document{}},
        RoundTripCase{"EmptyParagraphs",
                      MakeDocument({MakeParagraph({}), MakeParagraph({MakeRun("x", kArial)}),
                                    MakeParagraph({}, Layout().Align(Alignment::kRight))})},
        RoundTripCase{"CharacterFormats",
                      OneParagraph({MakeRun("b", kArial.Bold()), MakeRun("i", kArial.Italic()),
                                    MakeRun("u", kArial.Underline()), MakeRun("s", kArial.Strike()),
                                    MakeRun("all", kArial.Bold().Italic().Underline().Strike()),
                                    MakeRun("none", kArial)})},
        RoundTripCase{
            "FontsAndSizes",
            OneParagraph({MakeRun("a", kArial), MakeRun("t", Look().Font("Times")),
                          MakeRun("tiny", kArial.Size(1)), MakeRun("huge", kArial.Size(3276)),
                          MakeRun("odd;name", Look().Font("A;B {x} \\ é 日本"))})},
        RoundTripCase{
            "DefaultFontBetweenNamedOnes",
            OneParagraph({MakeRun("d", Look().Bold()), MakeRun("a", kArial.Bold()),
                          MakeRun("d", Look().Size(20).Colour(1, 2, 3)), MakeRun("a", kArial)})},
        RoundTripCase{"Colours",
                      OneParagraph({MakeRun("r", kArial.Colour(255, 0, 0)), MakeRun("auto", kArial),
                                    MakeRun("g", kArial.Colour(0, 128, 0)),
                                    MakeRun("r", kArial.Colour(255, 0, 0)),
                                    MakeRun("black", kArial.Colour(0, 0, 0))})},
        RoundTripCase{
            "ParagraphFormats",
            MakeDocument(
                {MakeParagraph({MakeRun("c", kArial)}, Layout().Align(Alignment::kCentre)),
                 MakeParagraph({MakeRun("r", kArial)}, Layout().Align(Alignment::kRight)),
                 MakeParagraph({MakeRun("j", kArial)}, Layout().Align(Alignment::kJustify)),
                 MakeParagraph({MakeRun("i", kArial)}, Layout().Indents(720, -360, 144)),
                 MakeParagraph({MakeRun("s", kArial)}, Layout().Spacing(120, 240)),
                 MakeParagraph({MakeRun("t\tx", kArial)}, Layout().Tabs({720, 1440, 3000})),
                 MakeParagraph({MakeRun("same t\tx", kArial)}, Layout().Tabs({720, 1440, 3000})),
                 MakeParagraph({MakeRun("plain", kArial)})})},
        RoundTripCase{
            "Lists",
            MakeDocument(
                {MakeParagraph({MakeRun("b1", kArial)},
                               Layout().List(ListKind::kBullet).Indents(720, -720, 0)),
                 MakeParagraph({MakeRun("b2", kArial)},
                               Layout().List(ListKind::kBullet).Indents(720, -720, 0)),
                 MakeParagraph({MakeRun("n1", kArial)}, Layout().List(ListKind::kNumbered)),
                 MakeParagraph({}, Layout().List(ListKind::kNumbered)),
                 MakeParagraph({MakeRun("p", kArial)}),
                 MakeParagraph({MakeRun("n1", kArial)}, Layout().List(ListKind::kNumbered))})},
        RoundTripCase{
            "Links",
            MakeDocument(
                {MakeParagraph(
                     {MakeRun("see ", kArial), MakeRun("a", kArial.Underline(), "http://a/"),
                      MakeRun("b", kArial.Bold(), "http://a/"), MakeRun("c", kArial, "mailto:x@y"),
                      MakeRun(" and ", kArial), MakeRun("d", kArial, "http://a/")}),
                 MakeParagraph({MakeRun("odd", Look(), "say \"hi\" \\ {x} é 日 \t end")})})},
        RoundTripCase{"UnicodeBeyondTheCodePage",
                      OneParagraph({MakeRun("Ωμέγα Жук 日本語 한국어 עברית العربية "
                                            "\U0001F600\U0001D11E \u0080\u2011\uFFFD\uFFFF e\u0301",
                                            kArial)})},
        RoundTripCase{"HiddenText",
                      MakeDocument({MakeParagraph({MakeRun("a", kArial.Hidden()),
                                                   MakeRun("b", kArial.Bold().Hidden()),
                                                   MakeRun("c", Look().Hidden())}),
                                    MakeParagraph({MakeRun("d", kArial)})})},
        RoundTripCase{"Tables", TablesDocument()},
        RoundTripCase{"EveryBorderStyle", BordersDocument()},
        RoundTripCase{"NestedTables", NestedDocument()},
        RoundTripCase{"TextThatLooksLikeMarkup",
                      OneParagraph({MakeRun("{\\rtf1 \\par} \\'e9 \\u1? a\tb\nc;", kArial)})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm::richtext
