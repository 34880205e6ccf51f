#include <QTextCursor>
#include <QTextTable>
#include <QToolButton>

#include "app/db_navigator.h"
#include "app/db_rich_edit.h"
#include "main_form_fixture.h"
#include "richtext/reader.h"
#include "rtf_samples.h"

namespace qm::app {
namespace {

using testing::MainFormFixture;

using testing::Sample;

// The one paragraph of the cell at `path`: a table index among the blocks,
// then row and cell, then again for a table nested in that cell.
richtext::Paragraph& CellParagraph(std::vector<richtext::Block>& blocks,
                                   const std::vector<std::size_t>& path) {
    std::vector<richtext::Block>* at = &blocks;
    for (std::size_t step = 0; step + 2 < path.size(); step += 3) {
        auto& table = std::get<richtext::Table>(at->at(path[step]));
        at = &table.rows.at(path[step + 1]).cells.at(path[step + 2]).blocks;
    }
    return std::get<richtext::Paragraph>(at->back());
}

struct TableEdit {
    const char* sample;
    // The text typed over, found in the editor.
    const char* before;
    const char* after;
    // Where that text stands in the model (see CellParagraph).
    std::vector<std::size_t> cell;
};

void PrintTo(const TableEdit& edit, std::ostream* out) {
    *out << edit.sample;
}

// A document of one article whose body is a sample, opened in the window.
class OneBody : public MainFormFixture {
protected:
    void Open(const char* sample) {
        Start();
        document::DocumentContents contents;
        contents.Topics = {{"Bodies", ""}};
        contents.Articles.push_back({"Bodies", "", "", sample, Sample(sample)});
        OpenDocument(WriteSample("body.qmr", contents));
    }

    // Puts the record into edit and types `text` over the selection.
    void TypeOver(const QTextCursor& selection, const QString& text) {
        QTest::mouseClick(form->Nav->Button(TDBNavigator::nbEdit), Qt::LeftButton);
        form->RichEdit->setFocus();
        form->RichEdit->setTextCursor(selection);
        testing::TypeText(form->RichEdit, text);
    }

    // The body as the saved document holds it after a post.
    richtext::Document PostedBody() {
        Core().TableMain.Post();
        Settle();
        const std::string copy = DocumentPath("copy.qmr");
        EXPECT_TRUE(Core().SaveAs(copy, {}));
        const document::DocumentContents saved = document::ReadDocumentContents(copy);
        EXPECT_EQ(saved.Articles.size(), 1u);
        EXPECT_TRUE(!saved.Articles.empty() && saved.Articles[0].Item);
        return richtext::ReadRtf(saved.Articles.empty() ? std::string()
                                                        : saved.Articles[0].Item.value_or(""));
    }
};

class EditorTables : public OneBody, public ::testing::WithParamInterface<TableEdit> {
protected:
    void SetUp() override { Open(GetParam().sample); }
};

// Typing over one cell's text through the editor and posting stores the
// body back as the same table, nested tables and all, with only that cell
// changed.
TEST_P(EditorTables, EditingACellKeepsTheTable) {
    const TableEdit& edit = GetParam();
    const QTextCursor found = form->RichEdit->document()->find(QString::fromLatin1(edit.before));
    ASSERT_FALSE(found.isNull());
    ASSERT_NE(found.currentTable(), nullptr) << "the cell's text is not shown in a table";
    TypeOver(found, QString::fromLatin1(edit.after));

    richtext::Document expected = richtext::ReadRtf(Sample(edit.sample));
    richtext::Paragraph& paragraph = CellParagraph(expected.blocks, edit.cell);
    ASSERT_EQ(paragraph.runs.size(), 1u);
    ASSERT_EQ(paragraph.runs[0].text, edit.before);
    paragraph.runs[0].text = edit.after;
    EXPECT_EQ(PostedBody(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, EditorTables,
    ::testing::Values(TableEdit{"table_simple.rtf", "Tea", "Coffee", {1, 1, 0}},
                      TableEdit{"table_merged.rtf", "y", "why", {0, 1, 2}},
                      TableEdit{"table_nested.rtf", "deep", "deeper", {0, 0, 1, 0, 0, 0}}));

class EditorHiddenText : public OneBody {
protected:
    void SetUp() override { Open("hidden_text.rtf"); }
};

// Hidden text stays in the body through an edit, and what is typed right
// after it is ordinary text, not hidden with it.
TEST_F(EditorHiddenText, IsKeptAndDoesNotSwallowTyping) {
    QTextCursor after = form->RichEdit->document()->find(QStringLiteral("secret "));
    ASSERT_FALSE(after.isNull());
    after.clearSelection();
    TypeOver(after, QStringLiteral("typed"));

    richtext::Document expected = richtext::ReadRtf(Sample("hidden_text.rtf"));
    auto& runs = std::get<richtext::Paragraph>(expected.blocks.at(0)).runs;
    ASSERT_EQ(runs.size(), 3u);
    ASSERT_EQ(runs[1].text, "secret ");
    ASSERT_TRUE(runs[1].format.hidden);
    runs[2].text = "typed" + runs[2].text;
    EXPECT_EQ(PostedBody(), expected);
}

}  // namespace
}  // namespace qm::app
