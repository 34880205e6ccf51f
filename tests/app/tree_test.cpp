/*
 * Checks that the document tree and the two tables stay in step, and that the nodes use the fonts
 * chosen in the dialogs. Clicks in the tree must move the topic and article tables, while moves,
 * searches and additions in the tables must move the tree's selection. After either kind of change
 * the tests call Settle before reading the result. Font choices come from queued prompt answers
 * and are checked both in the tree and in the settings file.
 */
#include "app/db_edit.h"
#include "app/document_tree_model.h"
#include "app/document_tree_view.h"
#include "app/settings_store.h"
#include "main_form_fixture.h"

namespace qm::app {
namespace {

using testing::MainFormFixture;

class Tree : public MainFormFixture {
protected:
    void SetUp() override {
        Start();
        OpenDocument(WriteSample("sample.qmr"));
    }

    TDocumentTreeModel& Model() { return form->TreeView->Model(); }

    // With the default, invalid parent this lists the topics; with a topic's index it lists that
    // topic's article titles.
    QStringList Rows(const QModelIndex& parent = {}) {
        QStringList rows;
        for (int row = 0; row < Model().rowCount(parent); ++row)
            rows.append(Model().index(row, 0, parent).data().toString());
        return rows;
    }

    QString Selected() { return form->TreeView->currentIndex().data().toString(); }
    std::string Topic() { return Core().TableIndex.FieldByName("Category").AsString(); }
    std::string Title() { return Core().TableMain.FieldByName("Title").AsString(); }

    // The row is scrolled into view first, because its rectangle is in viewport coordinates and a
    // row outside the visible part could not be hit.
    void Click(const QModelIndex& index) {
        form->TreeView->scrollTo(index);
        QTest::mouseClick(form->TreeView->viewport(), Qt::LeftButton, {},
                          form->TreeView->visualRect(index).center());
        Settle();
    }
};

TEST_F(Tree, ListsTopicsAndAnyTopicsTitlesWithoutMovingTheTables) {
    // "Travel" and "travel" are separate topics, so topics must not be merged by ignoring case.
    EXPECT_EQ(Rows(), (QStringList{"Cooking", "Travel", "travel"}));
    EXPECT_EQ(Topic(), "Cooking");
    EXPECT_EQ(Rows(Model().TopicIndex(1)), (QStringList{"Deserts", "Islands", "Islands"}));
    EXPECT_EQ(Rows(Model().TopicIndex(2)), QStringList{"Rivers"});
    // Titles were just read for topics 1 and 2, yet the tables still stand on the first topic and
    // its article "Bread".
    EXPECT_EQ(Topic(), "Cooking");
    EXPECT_EQ(Title(), "Bread");
}

TEST_F(Tree, SelectingANodeMovesTheTables) {
    EXPECT_EQ(Selected(), "Cooking") << "the opened document's first topic";
    form->TreeView->expand(Model().TopicIndex(1));
    // Row 1 is the first of two articles titled "Islands". The title cannot tell them apart, so
    // the source address below shows that the right one was reached.
    Click(Model().ArticleIndex(1, 1));
    EXPECT_EQ(Topic(), "Travel");
    EXPECT_EQ(Title(), "Islands");
    EXPECT_EQ(Core().TableMain.FieldByName("SourceURL").AsString(), "http://atlas.example/a");
    EXPECT_EQ(form->EditTitle->text(), "Islands");
    EXPECT_EQ(Selected(), "Islands") << "the tree keeps what the user chose";
    Click(Model().TopicIndex(2));
    EXPECT_EQ(Topic(), "travel");
    EXPECT_EQ(Title(), "Rivers");
    EXPECT_EQ(Selected(), "travel");
}

TEST_F(Tree, SelectionFollowsTheTablesWhenTheyMoveOtherwise) {
    Core().TableIndex.Next();
    Settle();
    EXPECT_EQ(Selected(), "Travel");
    // The search text is in lower case and only part of the title "Deserts". The match lies inside
    // a topic, which must be opened to show it.
    Core().SearchTitles("desert");
    Settle();
    EXPECT_EQ(Selected(), "Deserts");
    EXPECT_TRUE(form->TreeView->isExpanded(Model().TopicIndex(1)));
    Core().TableMain.Last();
    Settle();
    // Compares indexes and not titles, since rows 1 and 2 are both called "Islands".
    EXPECT_EQ(form->TreeView->currentIndex(), Model().ArticleIndex(1, 2));
    Core().AddTopic("Aardvarks");
    Settle();
    EXPECT_EQ(Rows().front(), "Aardvarks");
    EXPECT_EQ(form->TreeView->currentIndex(), Model().TopicIndex(0))
        << "adding a topic makes the first topic current";
}

TEST_F(Tree, ChangesToArticlesShowAtOnceAndKeepOpenTopicsOpen) {
    Core().TableIndex.Next();
    Settle();
    // Opens a topic other than the one being changed, to show that the update for the new article
    // does not close it.
    form->TreeView->expand(Model().TopicIndex(2));
    ASSERT_TRUE(Core().AddArticle());
    Core().TableMain.FieldByName("Title").SetAsString("Beaches");
    Core().TableMain.FieldByName("Source").SetAsString("Atlas");
    Core().TableMain.Post();
    Settle();
    // "Beaches" takes its sorted place before "Deserts" and is not added at the end.
    EXPECT_EQ(Rows(Model().TopicIndex(1)),
              (QStringList{"Beaches", "Deserts", "Islands", "Islands"}));
    EXPECT_EQ(Selected(), "Beaches");
    EXPECT_TRUE(form->TreeView->isExpanded(Model().TopicIndex(2)));
}

TEST_F(Tree, NodesDrawAtEightPointsInTheirLevelsFont) {
    const QFont topic = form->TreeView->NodeFont(Model().TopicIndex(0));
    EXPECT_EQ(topic.family(), "MS Sans Serif");
    EXPECT_EQ(topic.pointSize(), 8);
    EXPECT_FALSE(topic.bold() || topic.italic() || topic.underline() || topic.strikeOut());

    QFont courier(QStringLiteral("Courier New"), 14);
    courier.setBold(true);
    courier.setItalic(true);
    // The answer has to be queued before the menu handler runs, because the handler asks for the
    // font at once.
    prompts.FontAnswers.push_back(courier);
    form->Category2Click();
    ASSERT_EQ(prompts.FontsShown.size(), 1u);
    EXPECT_EQ(prompts.FontsShown[0].family(), "MS Sans Serif");
    EXPECT_EQ(prompts.FontsShown[0].pointSize(), 8);
    const QFont chosen = form->TreeView->NodeFont(Model().TopicIndex(0));
    EXPECT_EQ(chosen.family(), "Courier New");
    EXPECT_EQ(chosen.pointSize(), 8) << "the stored size never changes the tree";
    EXPECT_TRUE(chosen.bold() && chosen.italic());
    EXPECT_FALSE(chosen.underline() || chosen.strikeOut());
    // Choosing a category font must leave the article level alone.
    const QFont article = form->TreeView->NodeFont(Model().ArticleIndex(0, 0));
    EXPECT_EQ(article.family(), "MS Sans Serif");
    EXPECT_FALSE(article.bold());

    // The size is stored as the 14 that was chosen, although the tree goes on drawing at 8 points.
    const TSettingsKey key(TSettingsStore(SettingsFile()), TProgramSettings::kKey);
    EXPECT_EQ(key.ReadText("Options", "CatFont"), "Courier New");
    EXPECT_EQ(key.ReadText("Options", "CatSize"), "14");
    EXPECT_EQ(key.ReadText("Options", "CatBold"), "1");
    EXPECT_EQ(key.ReadText("Options", "CatItalic"), "1");
    EXPECT_EQ(key.ReadText("Options", "CatUnder"), "0");
    EXPECT_EQ(key.ReadText("Options", "CatStrike"), "0");
}

TEST_F(Tree, TheFontDialogShowsItsLastFontAndCancelChangesNothing) {
    const QFont courier(QStringLiteral("Courier New"), 12);
    prompts.FontAnswers.push_back(courier);
    form->Category2Click();
    // An empty answer plays the user cancelling the second dialog; leaving the queue empty would
    // fail the test.
    prompts.FontAnswers.push_back(std::nullopt);
    form->Article1Click();
    ASSERT_EQ(prompts.FontsShown.size(), 2u);
    // The dialog for articles opens with the font just chosen for categories, not with the
    // articles' own font.
    EXPECT_EQ(prompts.FontsShown[1], courier) << "the font the dialog returned last";
    EXPECT_EQ(form->ArticleFont(), TreeFontSetting{});
    const TSettingsKey key(TSettingsStore(SettingsFile()), TProgramSettings::kKey);
    // Cancelling must write no value for the article level, not even its defaults.
    EXPECT_EQ(key.ReadText("Options", "ArtFont"), std::nullopt);
}

}  // namespace
}  // namespace qm::app
