/*
 * Compares the HTML rendered for small documents with the exact expected text, down to line breaks
 * and attribute order. Each case pairs a document, put together with the shared builders, with a
 * string joined from the constants below for the parts that recur. Because these constants appear
 * in many cases, a change to the default paragraph, list item, span, table or cell markup is made
 * in one place here. The last test calls the escaping function directly, without a document around
 * it.
 */
#include "richtext/html.h"

#include <gtest/gtest.h>

#include <string>

#include "richtext/document_builder.h"

namespace qm::richtext {
namespace {

struct HtmlCase {
    // Becomes the end of the test's name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char* name;
    Document document;
    std::string html;
};

class Html : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(Html, Renders) {
    EXPECT_EQ(RenderHtml(GetParam().document), GetParam().html);
}

Document OneParagraph(std::vector<richtext::Run> runs, ParagraphFormat format = {}) {
    return MakeDocument({MakeParagraph(std::move(runs), std::move(format))});
}

const Look kPlain;
// Paragraphs and list items carry pre-wrap because a browser would otherwise collapse tabs and
// repeated blanks in the text.
constexpr const char* kP = "<p style=\"white-space:pre-wrap\">";
constexpr const char* kLi = "<li style=\"white-space:pre-wrap\">";
// A run with no formatting still gets a span, since its default size of 12pt is always written
// out.
constexpr const char* kSpan = "<span style=\"font-size:12pt\">";

// Taking std::string elements lets literals, the const char* constants and the results of TextTd
// mix freely. Two plain C strings could not be joined with a plus sign.
std::string Concat(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& part : parts) {
        out += part;
    }
    return out;
}

// Even an empty text produces one paragraph with one run, so the cells that continue a merge are
// not empty block lists.
Cell TextCell(const char* text, CellFormat format = {}) {
    return MakeCell({MakeParagraph({MakeRun(text)})}, std::move(format));
}

constexpr const char* kTable = "<table style=\"border-collapse:collapse\">\n";
// Ends with the line break that follows the opening tag; TextTd adds the matching one before the
// closing tag. Cells with a span or borders have other attributes and are spelled out in their
// cases.
constexpr const char* kTd = "<td style=\"vertical-align:top\">\n";

std::string TextTd(const std::string& text) {
    return Concat({kTd, kP, kSpan, text, "</span></p>\n</td>"});
}

// Gives each side a different degree of completeness. Left has a style and a width of 10
// twentieths, which renders as 0.5pt solid. Top has a style and a colour but no width, which
// renders as thin, with dot-dashed reduced to dashed. Bottom has a width but no style and right
// has nothing, so neither appears in the output.
Document BorderedCell() {
    CellFormat format;
    format.borders.left.style = BorderStyle::kSingle;
    format.borders.left.width = 10;
    format.borders.top.style = BorderStyle::kDotDashed;
    format.borders.top.colour = Colour{0, 0, 255};
    format.borders.bottom.width = 20;
    return MakeDocument({MakeTable({MakeRow({TextCell("x", format)})})});
}

// Row by row: a cell merged with the next one, a cell merged with the two
// below it, and a continuing cell with no merge before it.
Document MergedCells() {
    // The first row yields two cells, "wide" with a colspan of 2 and "a". In the second, "tall"
    // gets a rowspan of 3, counting its own row and the two continuing cells below it in the first
    // column. "lone" claims to continue a merge, but "b" before it starts none, so it is rendered
    // as an ordinary cell and its text is not lost. The last row holds only a continuing cell and
    // still gives an empty row, which the rowspan of 3 needs.
    return MakeDocument({MakeTable({
        MakeRow({TextCell("wide", MakeCellFormat(0, Merge::kFirst)),
                 TextCell("", MakeCellFormat(0, Merge::kContinued)), TextCell("a")}),
        MakeRow({TextCell("tall", MakeCellFormat(0, Merge::kNone, Merge::kFirst)), TextCell("b"),
                 TextCell("lone", MakeCellFormat(0, Merge::kContinued, Merge::kContinued))}),
        MakeRow({TextCell("", MakeCellFormat(0, Merge::kNone, Merge::kContinued)), TextCell("c")}),
        MakeRow({TextCell("", MakeCellFormat(0, Merge::kNone, Merge::kContinued))}),
    })});
}

// Lists are opened and closed around neighbouring items of one kind, so a change of kind, a table
// or the end of a cell closes them. Neighbouring runs with the same target share one anchor, and a
// javascript target leaves only its text. An empty paragraph holds a line break, whereas one with
// nothing but hidden text vanishes, list included. The font name is escaped twice: first as a CSS
// string, where the quote in O'Brien gains a backslash, and then for the HTML attribute, where the
// quote becomes a character reference.
INSTANTIATE_TEST_SUITE_P(
    Cases, Html,
    ::testing::Values(
        HtmlCase{"Empty", Document{}, ""},
        HtmlCase{"Font", OneParagraph({MakeRun("Hello", kPlain.Font("Arial").Size(20))}),
                 Concat({kP,
                         "<span style=\"font-family:&#39;Arial&#39;;font-size:10pt\">Hello</span>"
                         "</p>\n"})},
        HtmlCase{
            "CharacterFormats",
            OneParagraph({MakeRun(
                "x", kPlain.Bold().Italic().Underline().Strike().Size(21).Colour(255, 0, 16))}),
            Concat({kP,
                    "<span style=\"font-size:10.5pt;color:#ff0010\"><b><i><u><s>x</s></u></i>"
                    "</b></span></p>\n"})},
        HtmlCase{"ParagraphFormat",
                 OneParagraph(
                     {MakeRun("x")},
                     Layout().Align(Alignment::kCentre).Indents(720, -360, 30).Spacing(121, 240)),
                 Concat({"<p style=\"white-space:pre-wrap;text-align:center;margin-left:36pt;"
                         "text-indent:-18pt;margin-right:1.5pt;margin-top:6.05pt;"
                         "margin-bottom:12pt\">",
                         kSpan, "x</span></p>\n"})},
        HtmlCase{"OtherAlignments",
                 MakeDocument({MakeParagraph({}, Layout().Align(Alignment::kRight)),
                               MakeParagraph({}, Layout().Align(Alignment::kJustify))}),
                 "<p style=\"white-space:pre-wrap;text-align:right\"><br></p>\n"
                 "<p style=\"white-space:pre-wrap;text-align:justify\"><br></p>\n"},
        HtmlCase{"Escaping",
                 OneParagraph({MakeRun("<a href='x'> & \"q\"\nnext\ttab",
                                       kPlain.Font("O'Brien\\ <x>"))}),
                 Concat({kP,
                         "<span style=\"font-family:&#39;O\\&#39;Brien\\\\ &lt;x&gt;&#39;;"
                         "font-size:12pt\">&lt;a href=&#39;x&#39;&gt; &amp; &quot;q&quot;<br>"
                         "next\ttab</span></p>\n"})},
        HtmlCase{"Lists",
                 MakeDocument({MakeParagraph({MakeRun("a")}, Layout().List(ListKind::kBullet)),
                               MakeParagraph({MakeRun("b")}, Layout().List(ListKind::kBullet)),
                               MakeParagraph({MakeRun("c")}, Layout().List(ListKind::kNumbered)),
                               MakeParagraph({MakeRun("d")})}),
                 Concat({"<ul>\n", kLi, kSpan, "a</span></li>\n", kLi, kSpan, "b</span></li>\n",
                         "</ul>\n<ol>\n", kLi, kSpan, "c</span></li>\n</ol>\n", kP, kSpan,
                         "d</span></p>\n"})},
        HtmlCase{"ListAtTheEnd",
                 MakeDocument({MakeParagraph({}, Layout().List(ListKind::kNumbered))}),
                 Concat({"<ol>\n", kLi, "<br></li>\n</ol>\n"})},
        HtmlCase{"Links",
                 OneParagraph({MakeRun("a", kPlain, "http://x/?a=1&b=\"2\" \xC3\xA9"),
                               MakeRun("b", kPlain.Bold(), "http://x/?a=1&b=\"2\" \xC3\xA9"),
                               MakeRun("c", kPlain, "mailto:m@x"), MakeRun("d"),
                               MakeRun("e", kPlain, "javascript:alert(1)")}),
                 Concat({kP, "<a href=\"http://x/?a=1&amp;b=%222%22%20%C3%A9\">", kSpan, "a</span>",
                         kSpan, "<b>b</b></span></a><a href=\"mailto:m@x\">", kSpan, "c</span></a>",
                         kSpan, "d</span>", kSpan, "e</span></p>\n"})},
        HtmlCase{"HiddenText",
                 MakeDocument({MakeParagraph({MakeRun("a"), MakeRun("b", kPlain.Hidden())}),
                               MakeParagraph({MakeRun("c", kPlain.Hidden())},
                                             Layout().List(ListKind::kBullet)),
                               MakeParagraph({MakeRun("b", kPlain.Hidden())})}),
                 Concat({kP, kSpan, "a</span></p>\n"})},
        HtmlCase{"Table",
                 MakeDocument({MakeTable({MakeRow({TextCell("a"), TextCell("b")}),
                                          MakeRow({TextCell("c")})}),
                               MakeParagraph({MakeRun("d")}, Layout().List(ListKind::kBullet))}),
                 Concat({kTable, "<tr>", TextTd("a"), TextTd("b"), "</tr>\n<tr>", TextTd("c"),
                         "</tr>\n</table>\n<ul>\n", kLi, kSpan, "d</span></li>\n</ul>\n"})},
        HtmlCase{"NestedTableAndListInACell",
                 MakeDocument({MakeTable({MakeRow(
                     {MakeCell({MakeParagraph({MakeRun("i")}, Layout().List(ListKind::kNumbered)),
                                MakeTable({MakeRow({TextCell("in")})}), MakeParagraph({})},
                               CellFormat{})})})}),
                 Concat({kTable, "<tr>", kTd, "<ol>\n", kLi, kSpan, "i</span></li>\n</ol>\n",
                         kTable, "<tr>", TextTd("in"), "</tr>\n</table>\n", kP,
                         "<br></p>\n</td></tr>\n</table>\n"})},
        HtmlCase{"CellBorders", BorderedCell(),
                 Concat({kTable,
                         "<tr><td style=\"vertical-align:top;border-left:0.5pt solid;"
                         "border-top:thin dashed #0000ff\">\n",
                         kP, kSpan, "x</span></p>\n</td></tr>\n</table>\n"})},
        HtmlCase{"MergedCells", MergedCells(),
                 Concat({kTable, "<tr><td colspan=\"2\" style=\"vertical-align:top\">\n", kP, kSpan,
                         "wide</span></p>\n</td>", TextTd("a"),
                         "</tr>\n<tr><td rowspan=\"3\" style=\"vertical-align:top\">\n", kP, kSpan,
                         "tall</span></p>\n</td>", TextTd("b"), TextTd("lone"), "</tr>\n<tr>",
                         TextTd("c"), "</tr>\n<tr></tr>\n</table>\n"})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Html, EscapesTextForContentAndAttributes) {
    // A line break becomes a character reference here, while in a rendered run it becomes a break
    // element, so the renderer treats line breaks apart from this escaping. Bytes of non-ASCII
    // characters pass through unchanged.
    EXPECT_EQ(EscapeHtml("<a href=\"x\">Tom's & Jerry's</a>\n\xC3\xA9"),
              "&lt;a href=&quot;x&quot;&gt;Tom&#39;s &amp; Jerry&#39;s&lt;/a&gt;&#10;\xC3\xA9");
}

}  // namespace
}  // namespace qm::richtext
