#include "app/rich_text_bridge.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include "richtext/reader.h"
#include "richtext/writer.h"
#include "rtf_samples.h"

namespace qm::app {
namespace {

using testing::Sample;

richtext::Document ThroughQt(const richtext::Document& document) {
    QTextDocument text;
    ToTextDocument(document, text);
    return FromTextDocument(text);
}

class BridgeSamples : public ::testing::TestWithParam<const char*> {};

// What the reader makes of a stored body comes back from the editor's
// document unchanged, and what the editor gives reads back the same
// through the writer and the reader.
TEST_P(BridgeSamples, KeepEverythingTheModelHolds) {
    const richtext::Document stored = richtext::ReadRtf(Sample(GetParam()));
    const richtext::Document edited = ThroughQt(stored);
    EXPECT_EQ(edited, stored);
    EXPECT_EQ(richtext::ReadRtf(richtext::WriteRtf(edited)), edited);
}

INSTANTIATE_TEST_SUITE_P(Files, BridgeSamples,
                         ::testing::Values("plain_paragraph.rtf", "mixed_styles.rtf", "fonts.rtf",
                                           "colours.rtf", "bullets.rtf", "numbered.rtf",
                                           "centred.rtf", "tabs.rtf", "accents.rtf", "unicode.rtf",
                                           "hyperlink.rtf", "picture.rtf", "skipped_groups.rtf",
                                           "damaged.rtf", "not_rtf.txt", "hidden_text.rtf",
                                           "link_raw_bytes.rtf", "table_simple.rtf",
                                           "table_merged.rtf", "table_nested.rtf"));

TEST(Bridge, ShowsStylesListsAndLineBreaksAsQtDoes) {
    QTextDocument text;
    ToTextDocument(richtext::ReadRtf(Sample("mixed_styles.rtf")), text);
    const QTextBlock block = text.firstBlock();
    EXPECT_TRUE(block.text().startsWith(QStringLiteral("Plain, bold, italic")));
    EXPECT_TRUE(block.text().contains(QChar(QChar::LineSeparator)));
    QTextCursor at(block);
    at.setPosition(block.position() + int(block.text().indexOf(QStringLiteral("bold"))) + 1);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    at.setPosition(block.position() + int(block.text().indexOf(QStringLiteral("italic"))) + 1);
    EXPECT_TRUE(at.charFormat().fontItalic());
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);

    ToTextDocument(richtext::ReadRtf(Sample("numbered.rtf")), text);
    const QTextList* list = text.findBlockByNumber(1).textList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(text.findBlockByNumber(2).textList(), list) << "one list numbers on";
}

TEST(Bridge, TextTypedWithoutAFormatTakesTheDocumentsDefaultSize) {
    QTextDocument text;
    text.setDefaultFont(QFont(QStringLiteral("Tahoma"), 8));
    QTextCursor(&text).insertText(QStringLiteral("typed\ttext"));
    const richtext::Document document = FromTextDocument(text);
    ASSERT_EQ(document.blocks.size(), 1u);
    const auto& paragraph = std::get<richtext::Paragraph>(document.blocks[0]);
    ASSERT_EQ(paragraph.runs.size(), 1u);
    EXPECT_EQ(paragraph.runs[0].text, "typed\ttext");
    EXPECT_EQ(paragraph.runs[0].format.size, 16);
    EXPECT_EQ(paragraph.runs[0].format.font, "");
    EXPECT_EQ(richtext::ReadRtf(richtext::WriteRtf(document)), document);
}

TEST(Bridge, EmbeddedObjectsAreLeftOut) {
    QTextDocument text;
    QTextCursor cursor(&text);
    cursor.insertText(QStringLiteral("before"));
    cursor.insertImage(QStringLiteral("picture.png"));
    cursor.insertText(QStringLiteral("after"));
    const richtext::Document document = FromTextDocument(text);
    std::string all;
    for (const richtext::Run& run : std::get<richtext::Paragraph>(document.blocks.at(0)).runs)
        all += run.text;
    EXPECT_EQ(all, "beforeafter");
}

std::vector<QTextTable*> TablesIn(QTextFrame* frame) {
    std::vector<QTextTable*> tables;
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            tables.push_back(table);
    }
    return tables;
}

TEST(Bridge, ShowsTablesAsQtTablesNestedAndAsWideAsTheirCells) {
    QTextDocument text;
    ToTextDocument(richtext::ReadRtf(Sample("table_nested.rtf")), text);
    const std::vector<QTextTable*> outer = TablesIn(text.rootFrame());
    ASSERT_EQ(outer.size(), 1u);
    ASSERT_EQ(outer[0]->rows(), 1);
    ASSERT_EQ(outer[0]->columns(), 2);
    // Cells 3000 and 6000 twips from the margin, the row 108 left of it.
    const QList<QTextLength> widths = outer[0]->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_EQ(widths[0].type(), QTextLength::FixedLength);
    EXPECT_DOUBLE_EQ(widths[0].rawValue(), 3108 / 15.0);
    EXPECT_DOUBLE_EQ(widths[1].rawValue(), 3000 / 15.0);
    EXPECT_EQ(outer[0]->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("a"));
    const std::vector<QTextTable*> inner = TablesIn(outer[0]);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(text.find(QStringLiteral("deep")).currentTable(), inner[0]);
    EXPECT_EQ(inner[0]->rows(), 2);
    EXPECT_EQ(inner[0]->columns(), 2);
}

TEST(Bridge, TextTypedBesideATableIsKept) {
    // A table whose second row is short, ending the body.
    richtext::Table table;
    for (int cells : {2, 1}) {
        richtext::Row& row = table.rows.emplace_back();
        for (int c = 1; c <= cells; ++c) {
            richtext::Cell& cell = row.cells.emplace_back();
            cell.format.right_boundary = 1000 * c;
            cell.blocks.emplace_back(richtext::Paragraph{{}, {{"cell", {}, {}}}});
        }
    }
    richtext::Document document;
    document.blocks.emplace_back(table);
    QTextDocument text;
    // Typed text takes the default font, which then is the model's default.
    text.setDefaultFont(QFont(QStringLiteral("Sans"), 12));
    ToTextDocument(document, text);
    EXPECT_EQ(FromTextDocument(text), document) << "the padding Qt needs is not read back";

    QTextTable* shown = TablesIn(text.rootFrame()).at(0);
    shown->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("padded"));
    QTextCursor end(&text);
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("after"));

    richtext::Document expected = document;
    richtext::Cell typed = table.rows[0].cells[1];
    typed.blocks = {richtext::Paragraph{{}, {{"padded", {}, {}}}}};
    std::get<richtext::Table>(expected.blocks[0]).rows[1].cells.push_back(typed);
    expected.blocks.emplace_back(richtext::Paragraph{{}, {{"after", {}, {}}}});
    EXPECT_EQ(FromTextDocument(text), expected);
}

}  // namespace
}  // namespace qm::app
