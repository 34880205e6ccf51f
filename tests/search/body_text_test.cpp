/*
 * Checks the plain text that BodyText takes from a stored body, either RTF made by WriteRtf from a
 * small Document or plain bytes.
 */
#include "search/body_text.h"

#include <gtest/gtest.h>

#include "richtext/writer.h"

namespace qm::search {
namespace {

using namespace qm::richtext;

Paragraph Line(std::vector<Run> runs, ListKind list = ListKind::kNone) {
    Paragraph paragraph;
    paragraph.runs = std::move(runs);
    paragraph.format.list = list;
    return paragraph;
}

Run Text(std::string text, bool hidden = false) {
    Run run;
    run.text = std::move(text);
    run.format.hidden = hidden;
    return run;
}

TEST(BodyTextTest, ParagraphsAsLinesWithoutMarkersOrHiddenText) {
    Document document;
    document.blocks = {Line({Text("First "), Text("secret", true), Text("line")}), Line({}),
                       Line({Text("item")}, ListKind::kBullet), Line({Text("only hidden", true)}),
                       Line({Text("ü\tend")})};
    // The empty paragraph keeps its line, but the one whose text is all hidden leaves none: "ü"
    // follows "item" directly.
    EXPECT_EQ(BodyText(WriteRtf(document)), "First line\n\nitem\nü\tend");
}

TEST(BodyTextTest, TableCellsFollowAsParagraphs) {
    Cell left;
    left.blocks = {Line({Text("a")})};
    Cell right;
    right.blocks = {Line({Text("b")})};
    Table table;
    table.rows = {Row{{}, {left, right}}};
    Document document;
    document.blocks = {Line({Text("before")}), table, Line({Text("after")})};
    EXPECT_EQ(BodyText(WriteRtf(document)), "before\na\nb\nafter");
}

TEST(BodyTextTest, PlainStoredTextIsWindows1252) {
    // A lone byte E9 is not valid UTF-8, so é can only come from Windows-1252. The \r\n also
    // becomes a single \n.
    EXPECT_EQ(BodyText("caf\xE9\r\nline"), "café\nline");
}

}  // namespace
}  // namespace qm::search
