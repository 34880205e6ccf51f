/*
 * Checks the text, Markdown and HTML exports, and the outline of topics and articles, against one
 * shared set of contents. Fixture supplies awkward data: topics differing only in case, an article
 * without a topic, missing titles and bodies, and characters that mean something in Markdown or
 * HTML. The text export is compared as a whole, while Markdown and HTML are searched for the
 * fragments that matter. A parameterised test adds headings whose titles contain '#'.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "exchange/display_text.h"
#include "exchange/export_html.h"
#include "exchange/export_markdown.h"
#include "exchange/export_outline.h"
#include "exchange/export_text.h"

namespace qm::exchange {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kRtfBody = "{\\rtf1\\ansi {\\b Bold} <tag> & \\'e9\\par second\\par}";

// Two topics of which the second shares no articles with the first, one
// article whose topic is missing, and text that needs escaping everywhere.
document::DocumentContents Fixture() {
    document::DocumentContents contents;
    contents.Topics = {{"News <&>", ""}, {"news <&>", ""}};
    contents.Articles = {
        {"News <&>", "Daily \x80", "http://example.com/a?b=1&c=2", "# First \"one\"",
         std::string(kRtfBody)},
        {"News <&>", "", "javascript:alert(1)", "", std::nullopt},
        {"Lost", "", "", "Line\nbreak", std::string("plain body")},
    };
    return contents;
}

// Stored bytes are read as Windows-1252, so 0x80 becomes the euro sign and 0xE9 an e with acute
// accent. The six bytes 0x7F, 0x81, 0x8D, 0x8F, 0x90 and 0x9D each become one blank, giving six in
// a row; blanks are not merged.
TEST(DisplayLine, BlanksEveryControlCharacterAndDecodesTheRest) {
    EXPECT_EQ(DisplayLine("a\tb\nc\x1B[31m\x7F\x81\x8D\x8F\x90\x9D\x80\xE9"),
              "a b c [31m      \xE2\x82\xAC\xC3\xA9");
}

TEST(ExportOutline, GroupsArticlesByExactCategoryAndKeepsOrphans) {
    // Held in a local variable because the outline points into these contents, and the checks
    // below compare addresses, not values.
    const document::DocumentContents contents = Fixture();
    const ContentsOutline outline = OutlineContents(contents);
    ASSERT_EQ(outline.Topics.size(), 2u);
    EXPECT_EQ(outline.Topics[0].Topic, &contents.Topics[0]);
    EXPECT_THAT(outline.Topics[0].Articles,
                ::testing::ElementsAre(&contents.Articles[0], &contents.Articles[1]));
    // The second topic differs from the first only in the case of one letter, so an empty list
    // here shows that categories are matched exactly.
    EXPECT_TRUE(outline.Topics[1].Articles.empty());
    EXPECT_THAT(outline.WithoutTopic, ::testing::ElementsAre(&contents.Articles[2]));
}

// Underlines are as long as the displayed heading: 8 signs for "News <&>", 10 for "(untitled)",
// which stands in for an empty title. Empty sources and addresses produce no line, and a topic
// without articles still gets its heading.
TEST(ExportText, RendersEveryTopicAndArticle) {
    EXPECT_EQ(ExportText(Fixture()),
              "News <&>\n========\n\n"
              "# First \"one\"\n-------------\n\n"
              "Source: Daily \xE2\x82\xAC\nURL: http://example.com/a?b=1&c=2\n\n"
              "Bold <tag> & \xC3\xA9\nsecond\n\n"
              "(untitled)\n----------\n\n"
              "URL: javascript:alert(1)\n\n"
              "news <&>\n========\n\n"
              "Articles without a topic\n========================\n\n"
              "Line break\n----------\n\n"
              "plain body\n\n");
}

TEST(ExportMarkdown, EscapesHeadingsAndLinksOnlySafeTargets) {
    const std::string markdown = ExportMarkdown(Fixture());
    EXPECT_THAT(markdown, HasSubstr("# News \\<\\&\\>\n"));
    EXPECT_THAT(markdown, HasSubstr("## \\# First \"one\"\n"));
    // The same address is escaped differently in its two places: the ampersand gets a backslash in
    // the visible label but stays bare in the link target.
    EXPECT_THAT(markdown,
                HasSubstr("[http://example.com/a?b=1\\&c=2](http://example.com/a?b=1&c=2)"));
    EXPECT_THAT(markdown, HasSubstr("**Bold** \\<tag\\> \\& \xC3\xA9"));
    EXPECT_THAT(markdown, Not(HasSubstr("](javascript:")));
    EXPECT_THAT(markdown, HasSubstr("## Line break\n"));
}

struct HeadingCase {
    const char* title;
    // The complete expected line, including the "## " of an article heading; the test puts a line
    // break on either side so that a partial match cannot pass.
    const char* heading;
};

class MarkdownHeading : public ::testing::TestWithParam<HeadingCase> {};

// A heading loses a closing run of '#' after a blank; titles keep theirs.
TEST_P(MarkdownHeading, KeepsEveryCharacterOfTheTitle) {
    document::DocumentContents contents;
    contents.Topics = {{"T", ""}};
    contents.Articles = {{"T", "", "", GetParam().title, std::nullopt}};
    EXPECT_THAT(ExportMarkdown(contents), HasSubstr(std::string("\n") + GetParam().heading + "\n"));
}

// Escaping the first '#' of a closing run is enough, so "Sharps ##" becomes "Sharps \##". "C#" has
// no blank before the sign and "a # b" does not end with it, so both stay as they are.
INSTANTIATE_TEST_SUITE_P(Cases, MarkdownHeading,
                         ::testing::Values(HeadingCase{"Issue #", "## Issue \\#"},
                                           HeadingCase{"Sharps ##", "## Sharps \\##"},
                                           HeadingCase{"#", "## \\#"}, HeadingCase{"C#", "## C#"},
                                           HeadingCase{"a # b", "## a # b"}));

TEST(ExportHtml, IsAnEscapedPageWithOnlySafeLinks) {
    const std::string html = ExportHtml(Fixture(), "My <notes>");
    EXPECT_THAT(html, HasSubstr("<title>My &lt;notes&gt;</title>"));
    EXPECT_THAT(html, ::testing::StartsWith("<!DOCTYPE html>"));
    EXPECT_THAT(html, ::testing::EndsWith("</html>\n"));
    EXPECT_THAT(html, HasSubstr("<h1>News &lt;&amp;&gt;</h1>"));
    EXPECT_THAT(html, HasSubstr("<h2># First &quot;one&quot;</h2>"));
    EXPECT_THAT(html, HasSubstr("<a href=\"http://example.com/a?b=1&amp;c=2\">"));
    EXPECT_THAT(html, HasSubstr("<b>Bold</b>"));
    EXPECT_THAT(html, HasSubstr("&lt;tag&gt;"));
    EXPECT_THAT(html, Not(HasSubstr("<tag>")));
    EXPECT_THAT(html, Not(HasSubstr("href=\"javascript")));
    // The refused address must still appear as plain text; it only loses its link.
    EXPECT_THAT(html, HasSubstr("javascript:alert(1)"));
}

}  // namespace
}  // namespace qm::exchange
