/*
 * Drives the main window's rich text editor over a document with one article per sample body, and
 * checks what is shown against what is stored. The fixture writes and opens that document before
 * each test; a test then moves to an article by title or adds one, changes it through buttons,
 * keys or the table, and posts or cancels. Display is read from the editor's Qt document, while
 * the stored side is read from ShownBody or from a saved copy.
 */
#include <QDialog>
#include <QMenu>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <sstream>

#include "app/db_navigator.h"
#include "app/db_rich_edit.h"
#include "app/full_editor_dialog.h"
#include "main_form_fixture.h"
#include "richtext/plain_text.h"
#include "richtext/reader.h"

namespace qm::app {
namespace {

using testing::MainFormFixture;

// Binary mode keeps line ends and high bytes untouched, which the byte-for-byte comparisons rely
// on.
std::string Sample(const std::string& name) {
    std::ifstream in(std::string(QM_RTF_SAMPLES) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// These names serve both as file names and as article titles, so a test can find the source file
// of an article from its title alone.
const std::vector<std::string> kSamples{"bullets.rtf",      "colours.rtf", "hyperlink.rtf",
                                        "mixed_styles.rtf", "not_rtf.txt", "unicode.rtf"};

// One article per sample body, titled by the sample's name, in that order.
document::DocumentContents SampleBodies() {
    document::DocumentContents contents;
    contents.Topics = {{"Samples", ""}};
    for (const std::string& name : kSamples)
        contents.Articles.push_back({"Samples", "", "", name, Sample(name)});
    return contents;
}

class RichEdit : public MainFormFixture {
protected:
    void SetUp() override {
        Start();
        path = WriteSample("bodies.qmr", SampleBodies());
        OpenDocument(path);
    }

    void GoTo(const std::string& title) { MainFormFixture::GoTo(Core().TableMain, "Title", title); }

    // A cursor's charFormat describes the character before its position, so the cursor is put one
    // past the start of the match. In "Plain, bold, italic" the word "bold" starts at 7: position
    // 7 would give the format of the blank, position 8 gives that of the "b". Only the first match
    // and its first letter are looked at.
    QTextCharFormat FormatAt(const QString& word) {
        QTextDocument* text = form->RichEdit->document();
        const QTextCursor found = text->find(word);
        EXPECT_FALSE(found.isNull()) << word.toStdString();
        QTextCursor at(text);
        at.setPosition(found.selectionStart() + 1);
        return at.charFormat();
    }

    // The cursor that find returns has the match selected, so the style buttons then act on
    // exactly that word.
    void Select(const QString& word) {
        form->RichEdit->setTextCursor(form->RichEdit->document()->find(word));
    }

    std::string path;
};

TEST_F(RichEdit, ShowsStoredBodiesWithTheirStyles) {
    GoTo("mixed_styles.rtf");
    EXPECT_TRUE(form->RichEdit->toPlainText().startsWith("Plain, bold, italic"));
    EXPECT_EQ(FormatAt("bold").fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatAt("italic").fontItalic());
    EXPECT_TRUE(FormatAt("underlined").fontUnderline());
    EXPECT_TRUE(FormatAt("struck").fontStrikeOut());
    EXPECT_NE(FormatAt("Plain").fontWeight(), QFont::Bold);
    GoTo("colours.rtf");
    EXPECT_EQ(FormatAt("red").foreground().color(), QColor(255, 0, 0));
    GoTo("not_rtf.txt");
    const std::string plain = Sample("not_rtf.txt");
    // RenderPlainText ends the last paragraph with a line break and toPlainText does not, hence
    // the added one.
    EXPECT_EQ(form->RichEdit->toPlainText().toStdString() + "\n",
              richtext::RenderPlainText(richtext::ReadRtf(plain)));
}

TEST_F(RichEdit, BodiesNotEditedAreSavedBackByteForByte) {
    // Showing every body, editing a title and posting must not rewrite them.
    for (const std::string& name : kSamples)
        GoTo(name);
    // The loop already ended on this article, the last in kSamples. Naming it keeps the edit on
    // the body with non-ASCII text if the list is reordered.
    GoTo("unicode.rtf");
    Core().TableMain.Edit();
    Core().TableMain.FieldByName("Source").SetAsString("changed");
    Core().TableMain.Post();
    const std::string copy = DocumentPath("copy.qmr");
    ASSERT_TRUE(Core().SaveAs(copy, {}));
    const document::DocumentContents saved = document::ReadDocumentContents(copy);
    // The count is checked first because the loop below would pass on an empty list. Each article
    // is then matched to its file by title, so the order in the saved copy does not matter.
    ASSERT_EQ(saved.Articles.size(), kSamples.size());
    for (const document::ArticleValues& article : saved.Articles)
        EXPECT_EQ(article.Item, Sample(article.Title)) << article.Title;
}

TEST_F(RichEdit, StyleButtonsToggleTheSelectionAndTheBodyKeepsThem) {
    GoTo("mixed_styles.rtf");
    QTest::mouseClick(form->Nav->Button(TDBNavigator::nbEdit), Qt::LeftButton);
    Select("Plain");
    QTest::mouseClick(form->SpdBold, Qt::LeftButton);
    // This word is bold already, so the same button must take the style away instead of adding it.
    Select("bold");
    QTest::mouseClick(form->SpdBold, Qt::LeftButton);
    Select("Second");
    // Both buttons act on one selection, which shows that the second style is added to the first
    // and does not replace it.
    QTest::mouseClick(form->SpdItal, Qt::LeftButton);
    QTest::mouseClick(form->SpdUL, Qt::LeftButton);
    Core().TableMain.Post();
    Settle();
    EXPECT_EQ(FormatAt("Plain").fontWeight(), QFont::Bold);
    EXPECT_NE(FormatAt("bold").fontWeight(), QFont::Bold) << "a bold selection loses it";
    EXPECT_TRUE(FormatAt("Second").fontItalic());
    EXPECT_TRUE(FormatAt("Second").fontUnderline());

    const richtext::Document stored = richtext::ReadRtf(form->RichEdit->ShownBody());
    ASSERT_FALSE(stored.blocks.empty());
    const std::vector<richtext::Run>& runs = std::get<richtext::Paragraph>(stored.blocks[0]).runs;
    ASSERT_FALSE(runs.empty());
    // The first run ends right after "Plain" because the comma that follows is not bold. Had the
    // toggle spread past the selection, the run would hold more text.
    EXPECT_EQ(runs[0].text, "Plain");
    EXPECT_TRUE(runs[0].format.bold);
    // An edited body is written anew, in contrast to the untouched bodies, which keep their bytes.
    EXPECT_NE(form->RichEdit->ShownBody(), Sample("mixed_styles.rtf"));
}

TEST_F(RichEdit, StyleTogglesPutTheArticleIntoEditFirst) {
    GoTo("colours.rtf");
    ASSERT_EQ(Core().TableMain.State(), table::TDataSetState::dsBrowse);
    Select("Black");
    // The handler is called without pressing the Edit button first, so the change from dsBrowse to
    // dsEdit can only come from the toggle itself.
    form->SpdBoldClick();
    EXPECT_EQ(Core().TableMain.State(), table::TDataSetState::dsEdit);
    EXPECT_EQ(FormatAt("Black").fontWeight(), QFont::Bold);
    Core().TableMain.Cancel();
    Settle();
    EXPECT_NE(FormatAt("Black").fontWeight(), QFont::Bold) << "cancel brings the stored body back";
}

TEST_F(RichEdit, ControlClickOnAWebAddressOpensIt) {
    ASSERT_TRUE(Core().AddArticle());
    form->RichEdit->setFocus();
    QTest::keyClicks(form->RichEdit, "see www.example.org/page, or notes");
    const QTextCursor address = form->RichEdit->document()->find("example");
    // After find the cursor stands at the end of the match, so this point lies between "example"
    // and ".org", inside the address. cursorRect gives viewport coordinates, which is why the
    // click goes to the viewport.
    const QRect where = form->RichEdit->cursorRect(address);
    QTest::mouseClick(form->RichEdit->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      where.center());
    ASSERT_EQ(prompts.OpenedUrls.size(), 1u);
    EXPECT_EQ(prompts.OpenedUrls[0].toString(), "http://www.example.org/page");
    const QRect plain = form->RichEdit->cursorRect(form->RichEdit->document()->find("notes"));
    QTest::mouseClick(form->RichEdit->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      plain.center());
    // The count stays at one, so a control click on an ordinary word opens nothing.
    EXPECT_EQ(prompts.OpenedUrls.size(), 1u);
}

TEST_F(RichEdit, MisspeltWordsAreUnderlinedAndOfferSuggestions) {
    // Without a dictionary no word can be marked or corrected, so the test is skipped instead of
    // failing on such machines.
    if (!form->RichEdit->SpellChecking())
        GTEST_SKIP() << "no en_US dictionary installed";
    ASSERT_TRUE(Core().AddArticle());
    form->RichEdit->setFocus();
    QTest::keyClicks(form->RichEdit, "the recieve word");
    const QTextBlock block = form->RichEdit->document()->firstBlock();
    bool underlined = false;
    // The wave underline is looked for in the block layout's extra formats, which are drawn over
    // the text without being part of its character formats. In "the recieve word" the misspelt
    // word starts at 4 and is 7 characters long.
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        underlined |= range.start == 4 && range.length == 7 &&
                      range.format.underlineStyle() == QTextCharFormat::WaveUnderline;
    EXPECT_TRUE(underlined);
    const QRect word = form->RichEdit->cursorRect(form->RichEdit->document()->find("recieve"));
    // The test owns the menu returned here and deletes it through the pointer.
    std::unique_ptr<QMenu> menu(form->RichEdit->CreateEditorMenu(word.center()));
    QAction* suggestion = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == "receive")
            suggestion = action;
    }
    ASSERT_NE(suggestion, nullptr);
    suggestion->trigger();
    EXPECT_EQ(form->RichEdit->toPlainText(), "the receive word");
}

TEST_F(RichEdit, TheFullEditorsConfirmedTextGoesBackIntoTheBody) {
    GoTo("colours.rtf");
    Core().TableMain.Edit();
    QObject::connect(form->RichEdit, &TDBRichEdit::fullEditorOpened, [](QDialog* dialog) {
        auto* editor = static_cast<TFullEditorDialog*>(dialog);
        EXPECT_EQ(editor->windowTitle(), "Edit Entry...");
        // The zero timer puts off the typing and the accept until an event loop runs, so the
        // dialog is not closed from inside its own opened signal. With the editor as context, the
        // call is dropped if the dialog is destroyed first. It must be set up before the click on
        // SpdEdit.
        QTimer::singleShot(0, editor, [editor] {
            QTextCursor end(editor->Editor().document());
            end.movePosition(QTextCursor::End);
            end.insertText(" and more");
            editor->accept();
        });
    });
    QTest::mouseClick(form->SpdEdit, Qt::LeftButton);
    Core().TableMain.Post();
    EXPECT_TRUE(form->RichEdit->toPlainText().endsWith(" and more"));
    EXPECT_EQ(richtext::RenderPlainText(richtext::ReadRtf(form->RichEdit->ShownBody())),
              "Black red green blue and more\n");
    EXPECT_EQ(FormatAt("red").foreground().color(), QColor(255, 0, 0)) << "styles came back too";
}

}  // namespace
}  // namespace qm::app
