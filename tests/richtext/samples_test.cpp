/*
 * Runs whole sample files through ReadRtf() and checks the result from several sides: as plain
 * text, as a Document that must survive WriteRtf() and a second read, as exact runs, layouts and
 * tables, and as Markdown and HTML. Sample() loads the raw bytes from the directory in
 * QM_RTF_SAMPLES, which the build has to define. The expected values describe the contents of
 * those files, so a change to a sample usually needs a matching change here.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "richtext/document_builder.h"
#include "richtext/html.h"
#include "richtext/markdown.h"
#include "richtext/plain_text.h"
#include "richtext/reader.h"
#include "richtext/writer.h"

namespace qm::richtext {
namespace {

// Bodies as the Windows rich-edit control writes them; the same files seed
// the RTF fuzz target.
std::string Sample(const std::string& name) {
    // Binary mode keeps the bytes as stored. Text mode on Windows would turn \r\n into \n and
    // shift the byte counts that \bin relies on.
    std::ifstream in(std::string(QM_RTF_SAMPLES) + "/" + name, std::ios::binary);
    // A fatal ASSERT_ cannot be used in a function that returns a value. A missing file is
    // therefore recorded as a failure, and the test goes on with an empty string.
    EXPECT_TRUE(in) << "missing sample " << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The file name also supplies the test's name, so two entries may not share a stem.
struct SampleCase {
    const char* file;
    const char* plain_text;
};

class Samples : public ::testing::TestWithParam<SampleCase> {};

// The expected text shows what the renderer adds or leaves out: list items get "- " or a running
// number, hidden text is missing, and a link shows its label without the target.
TEST_P(Samples, ReadAsTheirPlainText) {
    EXPECT_EQ(RenderPlainText(ReadRtf(Sample(GetParam().file))), GetParam().plain_text);
}

// Compares documents and not bytes, because the writer may phrase the same content differently
// from the sample. The written RTF is printed when the check fails.
TEST_P(Samples, SurviveWriteAndReadBack) {
    const Document document = ReadRtf(Sample(GetParam().file));
    EXPECT_EQ(ReadRtf(WriteRtf(document)), document) << WriteRtf(document);
}

// Paragraphs end with a newline and table cells are parted by tabs, so "Wide\t\tx" is a row of
// three cells with an empty one in the middle. A nested table is flattened with spaces, which
// keeps it inside its outer cell. In mixed_styles.rtf the two lines are one paragraph with a line
// break, which MixedStyles below confirms.
INSTANTIATE_TEST_SUITE_P(
    Files, Samples,
    ::testing::Values(
        SampleCase{"plain_paragraph.rtf", "The quick brown fox jumps over the lazy dog.\n"},
        SampleCase{"mixed_styles.rtf",
                   "Plain, bold, italic, underlined, struck and both.\n"
                   "Second line of the same paragraph.\n"},
        SampleCase{"fonts.rtf", "Arial 10, Times 14, Courier 8\n"},
        SampleCase{"colours.rtf", "Black red green blue\n"},
        SampleCase{"bullets.rtf", "Shopping:\n- Bread\n- Milk\nDone.\n"},
        SampleCase{"numbered.rtf", "Steps:\n1. Open the file\n2. Read it\n\n"},
        SampleCase{"centred.rtf",
                   "A Centred Title\nJustified body text follows the title.\nRight\n"},
        SampleCase{"tabs.rtf", "Name\tSize\tDate\nreport.doc\t12 KB\t2001-03-04\n"},
        SampleCase{"accents.rtf", "Café crème brûlée, naïve “quotes” € 5 – © 2001\n"},
        SampleCase{"unicode.rtf",
                   "Greek αβγ, Cyrillic Ж, CJK 日本, arrow →\n"
                   "skip two € done, negative Ａ, pair 😀\n"},
        SampleCase{"hyperlink.rtf", "See the article for details.\n"},
        SampleCase{"picture.rtf", "Before the picture.\n\nAfter the picture.\n"},
        SampleCase{"skipped_groups.rtf", "Kept\nAlso kept still kept\nafter binary\n"},
        SampleCase{"damaged.rtf", "Unclosed bold deeper \n"},
        SampleCase{"table_simple.rtf", "Prices:\nItem\tPrice\nTea\t2.50\nTotal follows.\n"},
        SampleCase{"table_merged.rtf", "Wide\t\tx\nTall\t\ty\n\tz\t\n\n"},
        SampleCase{"table_nested.rtf", "a\tdeep more x y\nafter\n"},
        SampleCase{"hidden_text.rtf", "Visible text.\nEnd\n"},
        SampleCase{"not_rtf.txt", "First line\nSecond\tline café\n"}),
    [](const auto& info) {
        // GoogleTest does not accept a dot in a test name, so the extension is cut off.
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

// What the plain text does not show.
const Look kArial10 = Look().Font("Arial").Size(20);

// The line break belongs to the last run as "\n" and starts neither a new paragraph nor a new run.
TEST(SampleContent, MixedStyles) {
    const Document document = ReadRtf(Sample("mixed_styles.rtf"));
    ASSERT_EQ(Paragraphs(document).size(), 1u);
    EXPECT_EQ(Paragraphs(document)[0].runs,
              (std::vector<richtext::Run>{
                  MakeRun("Plain, ", kArial10), MakeRun("bold", kArial10.Bold()),
                  MakeRun(", ", kArial10), MakeRun("italic", kArial10.Italic()),
                  MakeRun(", ", kArial10), MakeRun("underlined", kArial10.Underline()),
                  MakeRun(", ", kArial10), MakeRun("struck", kArial10.Strike()),
                  MakeRun(" and ", kArial10), MakeRun("both", kArial10.Bold().Italic()),
                  MakeRun(".\nSecond line of the same paragraph.", kArial10)}));
}

// The sizes are doubled points: 14 pt is 28 and 8 pt is 16. In the colour sample the space before
// "blue" is blue itself, while the one before "green" has the default colour, so the spaces fall
// into different runs.
TEST(SampleContent, FontsAndColours) {
    const Document fonts = ReadRtf(Sample("fonts.rtf"));
    ASSERT_EQ(Paragraphs(fonts).size(), 1u);
    EXPECT_EQ(
        Paragraphs(fonts)[0].runs,
        (std::vector<richtext::Run>{MakeRun("Arial 10, ", kArial10),
                                    MakeRun("Times 14", Look().Font("Times New Roman").Size(28)),
                                    MakeRun(", ", kArial10),
                                    MakeRun("Courier 8", Look().Font("Courier New").Size(16))}));
    const Document colours = ReadRtf(Sample("colours.rtf"));
    ASSERT_EQ(Paragraphs(colours).size(), 1u);
    EXPECT_EQ(Paragraphs(colours)[0].runs,
              (std::vector<richtext::Run>{
                  MakeRun("Black ", kArial10), MakeRun("red", kArial10.Colour(255, 0, 0)),
                  MakeRun(" ", kArial10), MakeRun("green", kArial10.Colour(0, 128, 0)),
                  MakeRun(" blue", kArial10.Colour(0, 0, 255))}));
}

// Indents() takes left, first line and right. With 720 and -720 the first line starts at 720 - 720
// = 0, so the marker hangs in the margin. The paragraph after the list must be back at the default
// format, without list kind or indent.
TEST(SampleContent, ParagraphLayout) {
    const Document bullets = ReadRtf(Sample("bullets.rtf"));
    ASSERT_EQ(Paragraphs(bullets).size(), 4u);
    EXPECT_EQ(Paragraphs(bullets)[1].format,
              ParagraphFormat(Layout().List(ListKind::kBullet).Indents(720, -720, 0)));
    EXPECT_EQ(Paragraphs(bullets)[2].format, Paragraphs(bullets)[1].format);
    EXPECT_EQ(Paragraphs(bullets)[3].format, ParagraphFormat{});
    const Document centred = ReadRtf(Sample("centred.rtf"));
    ASSERT_EQ(Paragraphs(centred).size(), 3u);
    EXPECT_EQ(Paragraphs(centred)[0].format,
              ParagraphFormat(Layout().Align(Alignment::kCentre).Spacing(240, 120)));
    EXPECT_EQ(Paragraphs(centred)[1].format,
              ParagraphFormat(Layout().Align(Alignment::kJustify).Indents(360, 0, 360)));
    EXPECT_EQ(Paragraphs(centred)[2].format, ParagraphFormat(Layout().Align(Alignment::kRight)));
    const Document tabs = ReadRtf(Sample("tabs.rtf"));
    ASSERT_EQ(Paragraphs(tabs).size(), 2u);
    EXPECT_EQ(Paragraphs(tabs)[1].format.tab_stops, (std::vector<int>{1440, 2880}));
}

// The plain text shows only the label, so this is where the target is checked, along with the
// underline and blue colour of the linked run.
TEST(SampleContent, Hyperlink) {
    const Document document = ReadRtf(Sample("hyperlink.rtf"));
    ASSERT_EQ(Paragraphs(document).size(), 1u);
    EXPECT_EQ(
        Paragraphs(document)[0].runs,
        (std::vector<richtext::Run>{MakeRun("See ", kArial10),
                                    MakeRun("the article", kArial10.Underline().Colour(0, 0, 255),
                                            "http://www.example.com/articles?id=7"),
                                    MakeRun(" for details.", kArial10)}));
}

// 8-bit bytes in the instruction (0x9B 0xA3 after a backslash) once left
// half a character in the target, which the writer could not write back.
TEST(SampleContent, LinkTargetFromEightBitBytesReadsBackEqual) {
    // This sample is not in the Files table above, so the round trip is checked here.
    const Document document = ReadRtf(Sample("link_raw_bytes.rtf"));
    ASSERT_EQ(Paragraphs(document).size(), 1u);
    const auto runs = Paragraphs(document)[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    // Must be fatal: the next line dereferences the optional link.
    ASSERT_TRUE(runs[2].link);
    // Four bytes are compared: £ takes two in UTF-8, followed by two backslashes.
    EXPECT_EQ(runs[2].link->substr(0, 4), "\u00a3\\\\");
    EXPECT_EQ(ReadRtf(WriteRtf(document)), document);
}

// Builds a cell with one paragraph of one run, which covers most cells in these tables. The look
// defaults to Arial 10 pt.
Cell ArialCell(const char* text, CellFormat format, CharacterFormat look = kArial10) {
    return MakeCell({MakeParagraph({MakeRun(text, look)})}, std::move(format));
}

TEST(SampleContent, SimpleTable) {
    CellFormat first = MakeCellFormat(2000);
    first.borders = {MakeBorder(BorderStyle::kSingle, 10), MakeBorder(BorderStyle::kSingle, 10),
                     MakeBorder(BorderStyle::kSingle, 10), MakeBorder(BorderStyle::kSingle, 10)};
    // Copied after the borders are set, so that only the right boundary and the bottom border
    // differ. Boundaries are positions within the row and not widths, hence 4000 for the second
    // cell and not 2000.
    CellFormat second = first;
    second.right_boundary = 4000;
    // The HTML test below expects this border as 1.5pt and #808080: 30 twips / 20 = 1.5 pt, and
    // 128 is hex 80.
    second.borders.bottom = MakeBorder(BorderStyle::kDouble, 30, Colour{128, 128, 128});
    const Document expected = MakeDocument(
        {MakeParagraph({MakeRun("Prices:", kArial10)}),
         MakeTable({MakeRow({ArialCell("Item", first), ArialCell("Price", second)}, 108, -108),
                    MakeRow({ArialCell("Tea", first), ArialCell("2.50", second, kArial10.Bold())},
                            108, -108)}),
         MakeParagraph({MakeRun("Total follows.", kArial10)})});
    EXPECT_EQ(ReadRtf(Sample("table_simple.rtf")), expected);
}

TEST(SampleContent, MergedAndEmptyCells) {
    const Document document = ReadRtf(Sample("table_merged.rtf"));
    // Fatal, because the next line indexes the blocks. std::get then throws if the first one is
    // not a table.
    ASSERT_EQ(document.blocks.size(), 2u);
    const Table& table = std::get<Table>(document.blocks[0]);
    const Paragraph empty;
    const Look times = Look().Font("Times New Roman");
    // An empty cell holds one paragraph without runs. A run with empty text would make the
    // comparison fail.
    const auto cell = [&](const char* text, CellFormat format) {
        return *text == '\0' ? MakeCell({empty}, std::move(format))
                             : MakeCell({MakeParagraph({MakeRun(text, times)})}, std::move(format));
    };
    // The second argument of MakeCellFormat() merges across columns and the third across rows.
    // Cells covered by a merge stay in the row as kContinued, so the rows keep three cells and
    // their boundaries stay aligned.
    EXPECT_EQ(table,
              MakeTable({MakeRow({cell("Wide", MakeCellFormat(1500, Merge::kFirst)),
                                  cell("", MakeCellFormat(3000, Merge::kContinued)),
                                  cell("x", MakeCellFormat(4500))},
                                 108),
                         MakeRow({cell("Tall", MakeCellFormat(1500, Merge::kNone, Merge::kFirst)),
                                  cell("", MakeCellFormat(3000)), cell("y", MakeCellFormat(4500))},
                                 108),
                         MakeRow({cell("", MakeCellFormat(1500, Merge::kNone, Merge::kContinued)),
                                  cell("z", MakeCellFormat(3000)), cell("", MakeCellFormat(4500))},
                                 108)}));
}

// The inner table is a block of the second outer cell, followed by the empty paragraph that ends
// the cell. The count of two blocks also fails if fallback text is read as content.
TEST(SampleContent, NestedTableWithoutItsFallback) {
    const Document document = ReadRtf(Sample("table_nested.rtf"));
    ASSERT_EQ(document.blocks.size(), 2u);
    const Table& outer = std::get<Table>(document.blocks[0]);
    ASSERT_EQ(outer.rows.size(), 1u);
    ASSERT_EQ(outer.rows[0].cells.size(), 2u);
    EXPECT_EQ(outer.rows[0].cells[0], ArialCell("a", MakeCellFormat(3000)));
    const auto& blocks = outer.rows[0].cells[1].blocks;
    ASSERT_EQ(blocks.size(), 2u);
    // Wrapped in Block so that both sides of the comparison have the same type.
    EXPECT_EQ(blocks[0], Block(MakeTable({MakeRow({ArialCell("deep", MakeCellFormat(1400)),
                                                   ArialCell("more", MakeCellFormat(2800))},
                                                  108),
                                          MakeRow({ArialCell("x", MakeCellFormat(1400)),
                                                   ArialCell("y", MakeCellFormat(2800))},
                                                  108)})));
    EXPECT_EQ(blocks[1], Block(Paragraph{}));
}

// The reader keeps hidden text and only marks it, so leaving it out is up to the renderers. The
// wholly hidden paragraph remains a paragraph here, although the plain text shows no line for it.
TEST(SampleContent, HiddenTextIsKept) {
    EXPECT_EQ(ReadRtf(Sample("hidden_text.rtf")),
              MakeDocument({MakeParagraph({MakeRun("Visible ", kArial10),
                                           MakeRun("secret ", kArial10.Hidden()),
                                           MakeRun("text.", kArial10)}),
                            MakeParagraph({MakeRun("Hidden paragraph", kArial10.Hidden())}),
                            MakeParagraph({MakeRun("End", kArial10)})}));
}

// Markdown is compared in full, HTML only by fragments and by its number of cells, which leaves
// the rest of the markup free to change.
struct RenderingCase {
    const char* file;
    const char* markdown;
    // What the HTML must hold and must not, and how many cells it has.
    std::vector<std::string> html_has;
    std::vector<std::string> html_lacks;
    std::size_t html_cells;
};

// Counts occurrences by searching again from one character past the last hit, so overlapping ones
// would count too; "<td" cannot overlap itself.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != text.npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class SampleRenderings : public ::testing::TestWithParam<RenderingCase> {};

// Renders one Document both ways, so a difference between the two outputs comes from the renderers
// and not from the reading.
TEST_P(SampleRenderings, ShowTheStructure) {
    const Document document = ReadRtf(Sample(GetParam().file));
    EXPECT_EQ(RenderMarkdown(document), GetParam().markdown);
    const std::string html = RenderHtml(document);
    for (const std::string& part : GetParam().html_has) {
        EXPECT_NE(html.find(part), std::string::npos) << part << " in\n" << html;
    }
    for (const std::string& part : GetParam().html_lacks) {
        EXPECT_EQ(html.find(part), std::string::npos) << part << " in\n" << html;
    }
    EXPECT_EQ(Count(html, "<td"), GetParam().html_cells) << html;
}

// The cell counts follow from the tables. The simple one has 2 * 2 = 4. The merged one has 3 * 3 =
// 9, less the two covered cells that colspan and rowspan replace, so 7. The nested one has 2 outer
// and 4 inner cells, so 6. Markdown shows covered cells as blanks and flattens the inner table,
// while HTML must nest a real table, which is why "deep\t" may not appear there.
INSTANTIATE_TEST_SUITE_P(
    Files, SampleRenderings,
    ::testing::Values(
        RenderingCase{"table_simple.rtf",
                      "Prices:\n\n| Item | Price |\n| --- | --- |\n| Tea | **2\\.50** |\n\n"
                      "Total follows.\n",
                      {"<table", "<b>2.50</b></span></p>\n</td></tr>\n</table>\n",
                       "border-bottom:1.5pt double #808080"},
                      {},
                      4},
        RenderingCase{"table_merged.rtf",
                      "| Wide |  | x |\n| --- | --- | --- |\n| Tall |  | y |\n|  | z |  |\n",
                      {"<tr><td colspan=\"2\"", "<tr><td rowspan=\"2\""},
                      {},
                      7},
        RenderingCase{"table_nested.rtf",
                      "| a | deep more x y |\n| --- | --- |\n\nafter\n",
                      {"<td style=\"vertical-align:top\">\n<table"},
                      {"deep\t"},
                      6},
        RenderingCase{
            "hidden_text.rtf", "Visible text.\n\nEnd\n", {"End"}, {"secret", "Hidden"}, 0}),
    [](const auto& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

}  // namespace
}  // namespace qm::richtext
