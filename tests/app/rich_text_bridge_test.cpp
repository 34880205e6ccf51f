/*
 * Checks the conversion between the richtext model and Qt's QTextDocument in both directions.
 * Sample bodies go from the reader into a Qt document and back, and must come out equal; the
 * result must also survive the writer and a second reading. Separate tests look at the Qt side
 * itself and at content that did not come from the reader, such as typed text and images.
 */
#include "app/rich_text_bridge.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <fstream>
#include <sstream>

#include "richtext/reader.h"
#include "richtext/writer.h"

namespace qm::app {
namespace {

// A missing file fails the test at once by name, but the function still goes on and returns an
// empty string. Without the check an empty body could pass the round trip unnoticed.
std::string Sample(const std::string& name) {
    std::ifstream in(std::string(QM_RTF_SAMPLES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "missing sample " << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Uses a new Qt document for each call, so nothing left from an earlier body can hide a loss.
richtext::Document ThroughQt(const richtext::Document& document) {
    QTextDocument text;
    ToTextDocument(document, text);
    return FromTextDocument(text);
}

// The parameter is the name of a sample file.
class BridgeSamples : public ::testing::TestWithParam<const char*> {};

// What the reader makes of a stored body comes back from the editor's
// document unchanged, and what the editor gives reads back the same
// through the writer and the reader.
TEST_P(BridgeSamples, KeepEverythingTheModelHolds) {
    const richtext::Document stored = richtext::ReadRtf(Sample(GetParam()));
    const richtext::Document edited = ThroughQt(stored);
    // Compares models, not bytes: the RTF text may be written differently as long as it reads back
    // the same.
    EXPECT_EQ(edited, stored);
    EXPECT_EQ(richtext::ReadRtf(richtext::WriteRtf(edited)), edited);
}

// Damaged and non-RTF input is listed too, since whatever the reader makes of it has to pass
// through the editor unchanged. A new sample has to be added here to be covered.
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
    // A line break inside a paragraph is a line separator character in the block's text and starts
    // no new block.
    EXPECT_TRUE(block.text().contains(QChar(QChar::LineSeparator)));
    QTextCursor at(block);
    // The added one puts the cursor behind the word's first letter, because charFormat describes
    // the character before the cursor.
    at.setPosition(block.position() + int(block.text().indexOf(QStringLiteral("bold"))) + 1);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    at.setPosition(block.position() + int(block.text().indexOf(QStringLiteral("italic"))) + 1);
    EXPECT_TRUE(at.charFormat().fontItalic());
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);

    // The same Qt document is filled again, so the block numbers below also rely on the earlier
    // content having been replaced.
    ToTextDocument(richtext::ReadRtf(Sample("numbered.rtf")), text);
    const QTextList* list = text.findBlockByNumber(1).textList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->format().style(), QTextListFormat::ListDecimal);
    // Qt numbers items per list object, so both blocks must point to the same list; two lists
    // would each start again at the first number.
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
    // The model counts sizes in half points, as RTF does: the default font's 8 points become 16.
    // The font name stays empty because the typed text carries none of its own.
    EXPECT_EQ(paragraph.runs[0].format.size, 16);
    EXPECT_EQ(paragraph.runs[0].format.font, "");
    EXPECT_EQ(richtext::ReadRtf(richtext::WriteRtf(document)), document);
}

TEST(Bridge, EmbeddedObjectsAreLeftOut) {
    QTextDocument text;
    QTextCursor cursor(&text);
    cursor.insertText(QStringLiteral("before"));
    // Qt stands an image in the text as a single object replacement character, which must not
    // reach the model as text.
    cursor.insertImage(QStringLiteral("picture.png"));
    cursor.insertText(QStringLiteral("after"));
    const richtext::Document document = FromTextDocument(text);
    std::string all;
    // The runs are joined before comparing, so the test does not depend on whether the text around
    // the image ends up in one run or two.
    for (const richtext::Run& run : std::get<richtext::Paragraph>(document.blocks.at(0)).runs)
        all += run.text;
    EXPECT_EQ(all, "beforeafter");
}

}  // namespace
}  // namespace qm::app
