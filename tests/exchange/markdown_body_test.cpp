/*
 * Checks how Markdown is read into a rich-text document and written as RTF. Most cases read
 * Markdown, render the document back to Markdown and compare the result with an expected string,
 * so reader and renderer are tested together. What the renderer does not show, such as font, size
 * and indent, is checked on the document itself. Sample RTF files supply further input for a round
 * trip, and a very long paragraph guards the running time.
 */
#include "exchange/markdown_body.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "richtext/markdown.h"
#include "richtext/plain_text.h"
#include "richtext/reader.h"

namespace qm::exchange {
namespace {

using richtext::ListKind;

// One input with its expected output; the name also becomes the suffix of the test's name, so it
// must be unique and consist of letters, digits or underscores.
struct MarkdownCase {
    const char* name;
    const char* markdown;
    // The rich-text renderer's Markdown of what was read: it shows text,
    // emphasis, links and lists, and nothing else.
    const char* rendered;
};

void PrintTo(const MarkdownCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadsMarkdown : public ::testing::TestWithParam<MarkdownCase> {};

// A failure here can come from the reader or from the renderer, since only their combined result
// is compared.
TEST_P(ReadsMarkdown, AsTheRendererShowsIt) {
    EXPECT_EQ(richtext::RenderMarkdown(ReadMarkdown(GetParam().markdown)), GetParam().rendered);
}

// The expected text is a normal form, not the input: "one\ntwo" joins into "one two", and headings
// come back as bold paragraphs. Seven '#' are one more than a heading may have, so that line stays
// text. Table rows follow the header's width: with three columns a fourth cell is dropped, while a
// short row stays short. Code lines become hard breaks, and a leading blank is written as &#32; so
// that it is not lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadsMarkdown,
    ::testing::Values(
        MarkdownCase{"Empty", "", ""},
        MarkdownCase{"Paragraphs", "one\ntwo\n\n\nthree\n", "one two\n\nthree\n"},
        MarkdownCase{"HardBreaks", "one  \ntwo\\\nthree", "one\\\ntwo\\\nthree\n"},
        MarkdownCase{"Emphasis", "*it* _it_ **bold** __bold__ ~~gone~~",
                     "*it it* **bold bold** ~~gone~~\n"},
        MarkdownCase{"NestedEmphasis", "***both** it*", "***both** it*\n"},
        MarkdownCase{"IntrawordUnderscoreIsText", "snake_case_name", "snake\\_case\\_name\n"},
        MarkdownCase{"UnmatchedDelimitersAreText", "2 * 3 and **open", "2 \\* 3 and \\*\\*open\n"},
        MarkdownCase{"SingleTildeIsText", "~a~", "\\~a\\~\n"},
        MarkdownCase{"Escapes", "\\*not\\* \\# \\\\ \\q", "\\*not\\* # \\\\ \\\\q\n"},
        MarkdownCase{"References", "&amp; &lt;&#65;&#x42;&euro; &bogus;",
                     "\\& \\<AB\xE2\x82\xAC \\&bogus;\n"},
        MarkdownCase{"CodeSpan", "use `a*b*c` here ``x`y``", "use a\\*b\\*c here x\\`y\n"},
        MarkdownCase{"UnclosedCodeSpan", "a `b", "a \\`b\n"},
        MarkdownCase{"Links",
                     "[the *site*](http://x.example/a_(b) \"title\") and <https://y.example>",
                     "[the *site*](http://x.example/a_\\(b\\)) and "
                     "[https://y.example](https://y.example)\n"},
        MarkdownCase{"MailAutolink", "<me@example.org>",
                     "[me@example.org](mailto:me@example.org)\n"},
        MarkdownCase{"NotALink", "[a] (b) [c](", "\\[a\\] (b) \\[c\\](\n"},
        MarkdownCase{"ImageKeepsItsDescription", "![a cat](cat.png)", "a cat\n"},
        MarkdownCase{"Headings", "# One #\n## Two\n####### Seven",
                     "**One**\n\n**Two**\n\n"
                     "\\####### Seven\n"},
        MarkdownCase{"SetextHeadings", "One\n===\nTwo\n---", "**One**\n\n**Two**\n"},
        MarkdownCase{"HeadingKeepsEscapedHash", "# C\\#", "**C#**\n"},
        MarkdownCase{"Lists", "- a\n* b\n+ c\n\n1. one\n2) two\ncontinued",
                     "- a\n- b\n- c\n\n1. one\n2. two continued\n"},
        MarkdownCase{"Table",
                     "before\n\nh1 | *h2* | h3\n:-- | ---: | :-:\n| a \\| b | c |\n| x |\n"
                     "| 1 | 2 | 3 | 4 |\n\nafter",
                     "before\n\n| h1 | *h2* | h3 |\n| --- | --- | --- |\n| a \\| b | c |\n"
                     "| x |\n| 1 | 2 | 3 |\n\nafter\n"},
        MarkdownCase{"TableEndsAtABlock", "| a |\n| - |\n# b", "| a |\n| --- |\n\n**b**\n"},
        MarkdownCase{"NoTableWithoutItsDelimiterRow", "| a | b |\n| - |\n",
                     "\\| a \\| b \\| \\| - \\|\n"},
        MarkdownCase{"ThematicBreakIsDropped", "a\n\n- - -\n\nb", "a\n\nb\n"},
        MarkdownCase{"Quote", "> quoted\nlazy\n>\n> second", "quoted lazy\n\nsecond\n"},
        MarkdownCase{"FencedCode", "```c\nint *p;\n\n  x\n```\nafter",
                     "int \\*p;\\\n\\\n&#32; x\n\nafter\n"},
        MarkdownCase{"UnclosedFence", "~~~\ncode *", "code \\*\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadMarkdown, GivesHeadingsSizeQuotesIndentAndCodeItsFont) {
    const richtext::Document document = ReadMarkdown("# Big\n\n> quoted\n\n`code`\n\n- item");
    ASSERT_EQ(document.blocks.size(), 4u);
    // Returns a copy of the block; std::get throws if the block is not a paragraph, which fails
    // the test.
    const auto paragraph = [&](std::size_t i) {
        return std::get<richtext::Paragraph>(document.blocks[i]);
    };
    EXPECT_TRUE(paragraph(0).runs.at(0).format.bold);
    // Size is compared with the default and not with a fixed number, so heading sizes may change
    // as long as they stay larger.
    EXPECT_GT(paragraph(0).runs.at(0).format.size, richtext::kDefaultFontSize);
    EXPECT_GT(paragraph(1).format.left_indent, 0);
    EXPECT_EQ(paragraph(2).runs.at(0).format.font, "Courier New");
    EXPECT_EQ(paragraph(3).format.list, ListKind::kBullet);
}

TEST(ReadMarkdown, StaysLinearOnDelimiterFloods) {
    // Thousands of delimiters that never match, and brackets that never
    // close: work that grew with their square would time the test out.
    std::string flood;
    // Each round adds 12 characters, 600,000 in all, without a line break, which is why a single
    // block is expected below.
    for (int i = 0; i < 50'000; ++i) {
        flood += "a* _b [c `d ";
    }
    const richtext::Document document = ReadMarkdown(flood);
    EXPECT_EQ(document.blocks.size(), 1u);
}

// The renderer's Markdown read back renders the same: text, emphasis, links
// and lists survive a trip through Markdown.
class RendererOutput : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(RendererOutput, ReadsBackToTheSameMarkdown) {
    std::ifstream in(GetParam(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string markdown = richtext::RenderMarkdown(richtext::ReadRtf(bytes.str()));
    // The comparison starts from the rendered Markdown, not from the RTF, so formatting that the
    // renderer leaves out cannot make it fail.
    EXPECT_EQ(richtext::RenderMarkdown(ReadMarkdown(markdown)), markdown);
}

// Runs while the tests are being registered, before the first of them starts. The build must
// define QM_RTF_SAMPLES as the directory of samples.
std::vector<std::filesystem::path> RtfSamples() {
    std::vector<std::filesystem::path> samples;
    for (const auto& entry : std::filesystem::directory_iterator(QM_RTF_SAMPLES)) {
        samples.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting keeps the order of the tests the same
    // from one machine to the next.
    std::sort(samples.begin(), samples.end());
    return samples;
}

// Tests are named after the file without its extension, so two samples must not differ in
// extension alone, and the stems must be valid in a test name.
INSTANTIATE_TEST_SUITE_P(Samples, RendererOutput, ::testing::ValuesIn(RtfSamples()),
                         [](const auto& info) { return info.param.stem().string(); });

// Covers a character inside Windows-1252 and one outside it. The plain text drops the emphasis
// marks and the blank line before the list but keeps the bullet as "- ".
TEST(RtfFromMarkdown, IsRichTextOfTheSameText) {
    const std::string rtf = RtfFromMarkdown("Caf\xC3\xA9 **strong**\n\n- \xE4\xB8\xAD");
    EXPECT_TRUE(richtext::IsRtf(rtf));
    EXPECT_EQ(richtext::RenderPlainText(richtext::ReadRtf(rtf)),
              "Caf\xC3\xA9 strong\n- \xE4\xB8\xAD\n");
}

}  // namespace
}  // namespace qm::exchange
