/*
 * Tests the search over a whole document by typing into the find panel and checking the result
 * list, the tables, the tree and the editors. Each case starts from a generated document of 1000
 * articles with the panel already open. Choosing a result is followed from the mouse click through
 * the panel's signal to the selection in the control that shows the matched field. The last case
 * changes records under a standing query and expects the list to follow.
 */
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextCursor>

#include "app/db_edit.h"
#include "app/db_rich_edit.h"
#include "app/document_tree_view.h"
#include "app/find_panel.h"
#include "app/link_label.h"
#include "document/contents_transfer.h"
#include "document/document_schema.h"
#include "main_form_fixture.h"

namespace qm::app::testing {
namespace {

// Forty topics of twenty-five articles, every text different, with one
// word to find in each of a body, a title and a URL, each in another topic.
document::DocumentContents GeneratedContents() {
    document::DocumentContents contents;
    for (int t = 0; t < 40; ++t) {
        const std::string topic = "Topic " + std::to_string(t);
        contents.Topics.push_back({topic, ""});
        for (int a = 0; a < 25; ++a) {
            const std::string n = std::to_string(t) + "-" + std::to_string(a);
            contents.Articles.push_back(
                {topic, "Source " + n, "http://example.org/" + n, "Title " + n,
                 "{\\rtf1 First paragraph of " + n + ".\\par Second paragraph.}"});
        }
    }
    // Articles were added topic by topic, so topic times 25 plus article gives the index: 3 * 25 +
    // 7 = 82 is article "3-7". Only the body is replaced, and its title stays "Title 3-7". The
    // word stands in the second paragraph, so selecting it later has to count past a paragraph
    // break.
    contents.Articles[3 * 25 + 7].Item = "{\\rtf1 Opening line.\\par The Zephyrine wind.}";
    contents.Articles[11 * 25 + 2].Title = "A zephyrine title";
    contents.Articles[29 * 25 + 20].SourceURL = "http://zephyrine.example/page";
    return contents;
}

class FindInAllTest : public MainFormFixture {
protected:
    void SetUp() override {
        Start({WriteSample("big.qmr", GeneratedContents())});
        form->FindInAll1Click();
        panel = form->FindPanel;
    }

    // Adds to what the field already holds, since nothing is cleared: "ZEPH" followed by "yrine w"
    // searches for "ZEPHyrine w".
    void Type(const QString& text) {
        panel->Field->setFocus();
        TypeText(panel->Field, text);
    }

    std::string CurrentTitle() {
        return Core().TableMain.FieldByName(document::kFieldTitle).AsString();
    }

    TFindPanel* panel = nullptr;
};

TEST_F(FindInAllTest, ShortcutShowsThePanelBesideTheTreeWithTheCursorInItsField) {
    // The fixture has already opened the panel; left showing, it would satisfy the visibility
    // check without the shortcut.
    form->FindDock->hide();
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(form->FindDock->isVisible());
    EXPECT_EQ(form->dockWidgetArea(form->FindDock), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(panel->Field->hasFocus());
}

// The window keeps its size when the panel docks, so the controls must
// follow the narrower client area or their right side is cut off.
TEST_F(FindInAllTest, ControlsFitBesideThePanelAndTakeTheRoomBackWhenItCloses) {
    QCoreApplication::processEvents();
    const QWidget* client = form->centralWidget();
    // The first pixel past the widget, so a widget that ends exactly at the client area's edge
    // still passes the comparisons below.
    const auto rightEdge = [](const QWidget* widget) { return widget->x() + widget->width(); };
    ASSERT_LT(client->width(), form->width());
    EXPECT_LE(rightEdge(form->RichEdit), client->width());
    EXPECT_LE(rightEdge(form->URLLabel), client->width());

    form->FindDock->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(client->width(), form->width());
    // The margin is taken from the outer width, which includes the frame: an outer width of 1006
    // puts the editor's edge at 990, 10 pixels inside a client area of 1000.
    EXPECT_EQ(rightEdge(form->RichEdit), form->OuterSize().width() - 16);
}

TEST_F(FindInAllTest, FindsAsYouTypeInBodyTitleAndUrlWhateverTheCase) {
    Type(QStringLiteral("ZEPH"));
    ASSERT_EQ(panel->Results->count(), 3);
    std::vector<std::pair<std::string, search::TSearchField>> found;
    for (const search::TSearchHit& hit : panel->Hits())
        found.emplace_back(hit.Title, hit.Field);
    // This is not record order, in which "Title 3-7" would come first. The order agrees with the
    // names compared as text, where "29" sorts before "3".
    EXPECT_EQ(found, (std::vector<std::pair<std::string, search::TSearchField>>{
                         {"A zephyrine title", search::TSearchField::Title},
                         {"Title 29-20", search::TSearchField::URL},
                         {"Title 3-7", search::TSearchField::Body},
                     }));
    // Each keystroke narrows the list.
    Type(QStringLiteral("yrine w"));
    ASSERT_EQ(panel->Results->count(), 1);
    // The snippet keeps the document's own capitals, not those typed. Only the body has a "w"
    // after the word and a space, so the title and URL hits drop out.
    EXPECT_EQ(panel->Hits()[0].Snippet.Match, "Zephyrine w");
    EXPECT_EQ(panel->Count->text(), QStringLiteral("1 article"));
}

TEST_F(FindInAllTest, ResultListShowsTopicTitleAndTheMarkedSnippet) {
    Type(QStringLiteral("wind"));
    ASSERT_EQ(panel->Results->count(), 1);
    const QString html = panel->Results->item(0)->data(TFindPanel::kResultHtmlRole).toString();
    EXPECT_TRUE(html.contains(QStringLiteral("Topic 3"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Title 3-7"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<b[^>]*>wind</b>"))))
        << html.toStdString();
}

struct ChosenCase {
    const char* Name;
    QString Query;
    const char* Topic;
    const char* Title;
};

class ChoosingAResult : public FindInAllTest, public ::testing::WithParamInterface<ChosenCase> {};

TEST_P(ChoosingAResult, MovesTheTreeAndSelectsTheHit) {
    Type(GetParam().Query);
    ASSERT_EQ(panel->Results->count(), 1);
    QSignalSpy chosen(panel, &TFindPanel::resultChosen);
    // An item view takes its mouse events on the viewport, and visualItemRect gives the item's
    // place in that widget's coordinates.
    QTest::mouseClick(panel->Results->viewport(), Qt::LeftButton, {},
                      panel->Results->visualItemRect(panel->Results->item(0)).center());
    ASSERT_EQ(chosen.count(), 1);
    Settle();
    EXPECT_EQ(Core().TableIndex.FieldByName(document::kFieldCategory).AsString(), GetParam().Topic);
    EXPECT_EQ(CurrentTitle(), GetParam().Title);
    // The tree follows the tables: its current item is the article.
    const QString title = QString::fromLatin1(GetParam().Title);
    EXPECT_EQ(form->TreeView->currentIndex().data().toString(), title);
    // and stays there once the tree has followed the tables.
    Settle();
    EXPECT_EQ(form->TreeView->currentIndex().data().toString(), title);
    const search::TSearchHit& hit = panel->Hits()[0];
    const QString wanted = GetParam().Query;
    QString selected;
    // The control to read is chosen by the field the panel reported, so a hit credited to the
    // wrong field fails the comparison below.
    switch (hit.Field) {
        case search::TSearchField::Body:
            selected = form->RichEdit->textCursor().selectedText();
            EXPECT_TRUE(form->RichEdit->hasFocus());
            break;
        case search::TSearchField::Title:
            selected = form->EditTitle->selectedText();
            break;
        case search::TSearchField::URL:
            selected = form->EditURL->selectedText();
            break;
        case search::TSearchField::Source:
            selected = form->EditSrc->selectedText();
            break;
    }
    EXPECT_EQ(selected.toLower(), wanted.toLower());
}

// "zephyrine" alone would match three articles; the text around it in each query leaves one, as
// the test needs to click the only result.
INSTANTIATE_TEST_SUITE_P(Fields, ChoosingAResult,
                         ::testing::Values(ChosenCase{"Body", QStringLiteral("zephyrine wind"),
                                                      "Topic 3", "Title 3-7"},
                                           ChosenCase{"Title", QStringLiteral("zephyrine title"),
                                                      "Topic 11", "A zephyrine title"},
                                           ChosenCase{"URL", QStringLiteral("zephyrine.example"),
                                                      "Topic 29", "Title 29-20"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FindInAllTest, ListFollowsArticlesChangedWhileTheDocumentIsOpen) {
    Type(QStringLiteral("zephyrine"));
    ASSERT_EQ(panel->Results->count(), 3);
    // Makes the first hit the current article, which is the one the delete command then removes.
    ASSERT_TRUE(panel->ShowResult(0));
    prompts.MessageAnswers.push_back(QMessageBox::Yes);
    form->Delete1Click();
    // There is no Settle before the count, so the list must be up to date when the command
    // returns.
    EXPECT_EQ(panel->Results->count(), 2);
    // A title typed into the editor is found once the article is posted.
    GoTo(Core().TableIndex, document::kFieldCategory.data(), "Topic 0");
    GoTo(Core().TableMain, document::kFieldTitle.data(), "Title 0-0");
    Core().TableMain.Edit();
    Core().TableMain.FieldByName(document::kFieldTitle).SetAsString("Zephyrine again");
    Core().TableMain.Post();
    // The query has not been typed again: two hits were left after the deletion, and the posted
    // title makes the third.
    EXPECT_EQ(panel->Results->count(), 3);
}

}  // namespace
}  // namespace qm::app::testing
