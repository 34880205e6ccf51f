/*
 * Compares the Markdown rendered for small documents with the exact expected text. Small helpers
 * build the common shapes: plain paragraphs, a single paragraph of formatted runs, and a table
 * cell. The cases go from emphasis and escaping through lists, links, line breaks and hidden text
 * to tables, where a cell's whole content has to fit on one line. Many expectations exist so that
 * literal text is not taken for Markdown syntax when it is read back.
 */
#include "richtext/markdown.h"

#include <gtest/gtest.h>

#include <string>

#include "richtext/document_builder.h"

namespace qm::richtext {
namespace {

struct MarkdownCase {
    // GoogleTest appends this to the test name, so it has to be unique and free of blanks and
    // punctuation.
    const char* name;
    Document document;
    std::string markdown;
};

class Markdown : public ::testing::TestWithParam<MarkdownCase> {};

TEST_P(Markdown, Renders) {
    // The comparison includes the end of the output: an empty document gives an empty string, and
    // in the other cases the text ends with exactly one line break.
    EXPECT_EQ(RenderMarkdown(GetParam().document), GetParam().markdown);
}

// Makes one paragraph with a single unformatted run from each text. A line break inside a text
// stays in its run, so "one\ntwo" is one paragraph with a forced break, not two paragraphs.
Document Lines(std::vector<std::string> texts) {
    std::vector<Block> paragraphs;
    // The vector is taken by value, so its strings can be moved into the runs.
    for (auto& text : texts) {
        paragraphs.emplace_back(MakeParagraph({MakeRun(std::move(text))}));
    }
    return MakeDocument(std::move(paragraphs));
}

// For cases in which formatting or links change between runs of the same paragraph.
Document OneParagraph(std::vector<richtext::Run> runs) {
    return MakeDocument({MakeParagraph(std::move(runs))});
}

// Every call on it returns a changed copy, so the cases can all start from it without affecting
// one another.
const Look kPlain;

// An empty list still gives the cell one paragraph, only without runs; it renders as a blank cell
// that keeps the following ones in their columns.
Cell TextCell(std::vector<richtext::Run> runs) {
    return MakeCell({MakeParagraph(std::move(runs))}, CellFormat{});
}

// Emphasis that lasts longer opens first: in "***x**y*" italic is the outer pair because it
// continues over y. Blanks move outside the delimiters, since Markdown does not accept an opening
// delimiter followed by a blank. For the same reason bold is closed before a line break and
// reopened after it. A number is escaped only where it would start a list, so "1." changes and "12
// monkeys." does not. The header row is filled up to the widest row, here three columns, because
// cells beyond the header would be dropped; shorter body rows stay short.
INSTANTIATE_TEST_SUITE_P(
    Cases, Markdown,
    ::testing::Values(
        MarkdownCase{"Empty", Document{}, ""},
        MarkdownCase{"Emphasis",
                     OneParagraph({MakeRun("a "), MakeRun("bold", kPlain.Bold()), MakeRun(" and "),
                                   MakeRun("both", kPlain.Bold().Italic()), MakeRun(" "),
                                   MakeRun("struck", kPlain.Strike()),
                                   MakeRun(" no underline", kPlain.Underline())}),
                     "a **bold** and ***both*** ~~struck~~ no underline\n"},
        MarkdownCase{
            "EmphasisChangesInside",
            OneParagraph({MakeRun("x", kPlain.Bold()), MakeRun("y", kPlain.Bold().Italic()),
                          MakeRun("z", kPlain.Bold())}),
            "**x*y*z**\n"},
        MarkdownCase{
            "LongerEmphasisOpensFirst",
            OneParagraph({MakeRun("x", kPlain.Bold().Italic()), MakeRun("y", kPlain.Italic())}),
            "***x**y*\n"},
        MarkdownCase{
            "BlanksStayOutsideDelimiters",
            OneParagraph({MakeRun("say "), MakeRun(" hello ", kPlain.Bold()), MakeRun("world"),
                          MakeRun("  ", kPlain.Italic()), MakeRun("end")}),
            "say  **hello** world  end\n"},
        MarkdownCase{
            "Escaping", Lines({"*not* _emph_ [x](y) <b> a\\b `c` ~d~ | & #5 !"}),
            "\\*not\\* \\_emph\\_ \\[x\\](y) \\<b\\> a\\\\b \\`c\\` \\~d\\~ \\| \\& #5 !\n"},
        MarkdownCase{"LineStarts",
                     Lines({"# not heading", "- not item", "1. not numbered", "2) nor this", "+x",
                            "=", "12 monkeys."}),
                     "\\# not heading\n\n\\- not item\n\n1\\. not numbered\n\n2\\) nor this\n\n"
                     "\\+x\n\n\\=\n\n12 monkeys.\n"},
        MarkdownCase{"LeadingBlanksAreNotCode", Lines({"\tindented", "    four"}),
                     "&#9;indented\n\n&#32;   four\n"},
        MarkdownCase{
            "Lists",
            MakeDocument({MakeParagraph({MakeRun("one")}, Layout().List(ListKind::kBullet)),
                          MakeParagraph({MakeRun("- two")}, Layout().List(ListKind::kBullet)),
                          MakeParagraph({MakeRun("first")}, Layout().List(ListKind::kNumbered)),
                          MakeParagraph({MakeRun("second")}, Layout().List(ListKind::kNumbered)),
                          MakeParagraph({MakeRun("after")})}),
            "- one\n- \\- two\n\n1. first\n2. second\n\nafter\n"},
        MarkdownCase{"Links",
                     OneParagraph({MakeRun("see "), MakeRun("site", kPlain, "http://a.example/x y"),
                                   MakeRun(", "), MakeRun("b", kPlain.Bold(), "http://u/(1)"),
                                   MakeRun("c", kPlain, "http://u/(1)"), MakeRun(" "),
                                   MakeRun("evil", kPlain, "javascript:alert(1)")}),
                     "see [site](http://a.example/x%20y), [**b**c](http://u/\\(1\\)) evil\n"},
        MarkdownCase{
            "NeighbouringLinks",
            OneParagraph({MakeRun("a", kPlain, "http://a/"), MakeRun("b", kPlain, "http://b/")}),
            "[a](http://a/)[b](http://b/)\n"},
        MarkdownCase{"LineBreaks", Lines({"one\ntwo", "\nstart", "end\n", "a\n\nb", "**\n"}),
                     "one\\\ntwo\n\nstart\n\nend\n\na\\\n\\\nb\n\n\\*\\*\n"},
        MarkdownCase{"LineBreakInsideEmphasis", OneParagraph({MakeRun("a\nb", kPlain.Bold())}),
                     "**a**\\\n**b**\n"},
        MarkdownCase{"BlankParagraphsOnlySeparate", Lines({"a", "", " \t", "b"}), "a\n\nb\n"},
        MarkdownCase{
            "HiddenText",
            MakeDocument({MakeParagraph({MakeRun("a "), MakeRun("secret ", kPlain.Hidden()),
                                         MakeRun("b", kPlain.Bold())}),
                          MakeParagraph({MakeRun("gone", kPlain.Hidden())},
                                        Layout().List(ListKind::kBullet)),
                          MakeParagraph({MakeRun("c")})}),
            "a **b**\n\nc\n"},
        MarkdownCase{
            "TableHeaderIsAsWideAsTheWidestRow",
            MakeDocument(
                {MakeParagraph({MakeRun("before")}),
                 MakeTable({MakeRow({TextCell({MakeRun("h1")}), TextCell({MakeRun("h2")})}),
                            MakeRow({TextCell({MakeRun("a", kPlain.Italic())})}),
                            MakeRow({TextCell({}), TextCell({MakeRun("b")}),
                                     TextCell({MakeRun("c")})})}),
                 MakeParagraph({MakeRun("after")})}),
            "before\n\n| h1 | h2 |  |\n| --- | --- | --- |\n| *a* |\n|  | b | c |\n\n"
            "after\n"},
        MarkdownCase{"TableCellOnOneLine",
                     MakeDocument({MakeTable({MakeRow({MakeCell(
                         {MakeParagraph({MakeRun("line\nbreak\tand tab")}),
                          MakeParagraph({MakeRun("one")}, Layout().List(ListKind::kNumbered)),
                          MakeParagraph({MakeRun("two")}, Layout().List(ListKind::kNumbered)),
                          MakeParagraph({}),
                          MakeTable({MakeRow({TextCell({MakeRun("in", kPlain.Bold())}),
                                              TextCell({MakeRun("side")})})}),
                          MakeParagraph({MakeRun("end")})},
                         CellFormat{})})})}),
                     "| line break and tab 1. one 2. two **in** side end |\n| --- |\n"},
        MarkdownCase{"TablePipesAreEscaped",
                     MakeDocument({MakeTable({MakeRow({TextCell(
                         {MakeRun("a|b "), MakeRun("l|nk", kPlain, "http://x/?a|b")})})})}),
                     "| a\\|b [l\\|nk](http://x/?a\\|b) |\n| --- |\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm::richtext
