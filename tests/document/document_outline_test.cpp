/*
 * Drives an outline of topics and article titles over the tables of a document core and checks
 * both directions: rows read through the outline match the tables, and going to a row moves the
 * tables. The inherited fixture supplies the core and the helpers that fill it, and the outline is
 * bound to that same core, so it reads what each test put there. Where rows are added or the
 * document is replaced after the outline has already been asked, the tests call Reset before
 * asking again.
 */
#include "document/document_outline.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "document/document_file.h"
#include "document_core_fixture.h"

namespace qm::document {
namespace {

using testing::DocumentCoreFixture;

class DocumentOutline : public DocumentCoreFixture {
protected:
    std::vector<std::string> OutlineTopics() {
        std::vector<std::string> names;
        for (int topic = 0; topic < outline.TopicCount(); ++topic)
            names.push_back(outline.TopicName(topic));
        return names;
    }

    // A topic row whose article count is 0 gives an empty vector, so the result alone does not
    // tell an empty topic from an unknown one.
    std::vector<std::string> OutlineTitles(int topic) {
        std::vector<std::string> titles;
        for (int article = 0; article < outline.ArticleCount(topic); ++article)
            titles.push_back(outline.ArticleTitle(topic, article));
        return titles;
    }

    // Read from the table itself, not through the outline, so it shows independently where the
    // table stands.
    std::string CurrentTitle() { return core.TableMain.FieldByName("Title").AsString(); }

    // The core belongs to the base class, so it is built before the outline and destroyed after
    // it.
    TDocumentOutline outline{core};
};

// Topics go in as Travel, Cooking, travel and are listed with capitals before small letters, which
// makes Travel row 1. Islands comes first under it by source as well as by title.
TEST_F(DocumentOutline, ListsTopicsAndEachTopicsTitlesWithoutMovingTheTables) {
    core.AddTopic("Travel");
    core.AddTopic("Cooking");
    core.AddTopic("travel");
    GoToTopic("Travel");
    AddArticle("B", "Rivers");
    AddArticle("A", "Islands");
    GoToTopic("Cooking");
    AddArticle("S", "Bread");
    GoToTopic("travel");
    AddArticle("S", "lower case topic");
    GoToTopic("Travel");
    // Stands on Rivers, the second of two titles. After all the lists have been read, the last
    // four checks expect this same place: topic row 1, article row 1.
    core.TableMain.Last();

    EXPECT_EQ(OutlineTopics(), (std::vector<std::string>{"Cooking", "Travel", "travel"}));
    EXPECT_EQ(OutlineTitles(0), std::vector<std::string>{"Bread"});
    EXPECT_EQ(OutlineTitles(1), (std::vector<std::string>{"Islands", "Rivers"}));
    EXPECT_EQ(OutlineTitles(2), std::vector<std::string>{"lower case topic"});
    EXPECT_EQ(core.TableIndex.FieldByName("Category").AsString(), "Travel");
    EXPECT_EQ(CurrentTitle(), "Rivers");
    EXPECT_EQ(outline.CurrentTopic(), 1);
    EXPECT_EQ(outline.CurrentArticle(), 1);
}

TEST_F(DocumentOutline, RowsOutsideTheListAreEmpty) {
    EXPECT_EQ(outline.TopicCount(), 0);
    EXPECT_EQ(outline.TopicName(0), "");
    EXPECT_EQ(outline.ArticleCount(0), 0);
    core.AddTopic("Travel");
    // The outline was already asked while the document was empty, so it has to drop what it knew
    // before it is asked about Travel. A negative topic row and an article row past the end then
    // give 0 and an empty string.
    outline.Reset();
    EXPECT_EQ(outline.ArticleCount(-1), 0);
    EXPECT_EQ(outline.ArticleTitle(0, 3), "");
    EXPECT_EQ(outline.CurrentArticle(), std::nullopt);
}

TEST_F(DocumentOutline, ReadsTitlesAcrossBlocksInOrder) {
    core.AddTopic("Many");
    core.TableMain.DisableControls();
    for (int i = 0; i < 150; ++i) {
        char title[16];
        // Titles are added backwards, t149 first and t000 last, under one source, so row n holds
        // title n only if the rows are sorted. The padding to three digits makes text order equal
        // number order.
        std::snprintf(title, sizeof title, "t%03d", 149 - i);
        AddArticle("S", title);
    }
    core.TableMain.EnableControls();
    ASSERT_EQ(outline.ArticleCount(0), 150);
    // Asked out of order, as a view scrolled to the end first asks.
    EXPECT_EQ(outline.ArticleTitle(0, 149), "t149");
    // Neighbouring rows asked higher one first: each must give its own title whatever was read
    // just before.
    EXPECT_EQ(outline.ArticleTitle(0, 64), "t064");
    EXPECT_EQ(outline.ArticleTitle(0, 63), "t063");
    EXPECT_EQ(outline.ArticleTitle(0, 0), "t000");
}

TEST_F(DocumentOutline, GoingToARowMovesTheTablesThere) {
    core.AddTopic("Cooking");
    core.AddTopic("Travel");
    GoToTopic("Travel");
    AddArticle("A", "Islands");
    AddArticle("B", "Rivers");
    GoToTopic("Cooking");

    // The arguments are topic row, then article row: Travel is 1 after Cooking, and Rivers is 1
    // after Islands. The tables stand on Cooking beforehand, so both have to move.
    outline.GoToArticle(1, 1);
    EXPECT_EQ(core.TableIndex.FieldByName("Category").AsString(), "Travel");
    EXPECT_EQ(CurrentTitle(), "Rivers");
    outline.GoToTopic(0);
    EXPECT_EQ(outline.CurrentTopic(), 0);
    EXPECT_EQ(outline.CurrentArticle(), std::nullopt) << "Cooking has no article";
}

TEST_F(DocumentOutline, ANewArticleHasNoRowUntilPosted) {
    core.AddTopic("Travel");
    AddArticle("A", "Islands");
    // The new record is current but not yet posted, so there is no row number to report. Once it
    // is posted and the outline reset, Rivers sorts after Islands and becomes row 1.
    ASSERT_TRUE(core.AddArticle());
    EXPECT_EQ(outline.CurrentArticle(), std::nullopt);
    core.TableMain.FieldByName("Title").SetAsString("Rivers");
    core.TableMain.FieldByName("Source").SetAsString("B");
    core.TableMain.Post();
    outline.Reset();
    EXPECT_EQ(outline.CurrentArticle(), 1);
    EXPECT_EQ(OutlineTitles(0), (std::vector<std::string>{"Islands", "Rivers"}));
}

TEST_F(DocumentOutline, FrozenItAnswersFromWhatItReadAndTouchesNoTable) {
    core.AddTopic("Travel");
    core.AddTopic("Cooking");
    GoToTopic("Travel");
    AddArticle("S", "Islands");
    // Asking for this name before freezing is what makes the topic list available afterwards. No
    // article of Travel has been asked for yet, so the frozen outline reports 0 for it.
    EXPECT_EQ(outline.TopicName(1), "Travel");
    outline.SetFrozen(true);
    EXPECT_EQ(outline.TopicCount(), 2);
    EXPECT_EQ(outline.TopicName(1), "Travel") << "read before";
    EXPECT_EQ(outline.ArticleCount(1), 0) << "not read before, so not known";
    EXPECT_EQ(outline.ArticleTitle(1, 0), "");
    outline.SetFrozen(false);
    // No Reset is called here, so the 0 given while frozen must not have been remembered as the
    // real count.
    EXPECT_EQ(outline.ArticleCount(1), 1);
    EXPECT_EQ(outline.ArticleTitle(1, 0), "Islands");
}

TEST_F(DocumentOutline, FindsTheTablesAnewAfterTheDocumentIsReplaced) {
    core.AddTopic("Old");
    AddArticle("S", "old article");
    EXPECT_EQ(OutlineTopics(), std::vector<std::string>{"Old"});
    const std::string path = directory.File("sample.qmr").string();
    WriteDocumentContents(testing::SampleContents(), path);
    ASSERT_EQ(core.Open(path), TOpenResult::Opened);
    outline.Reset();
    EXPECT_EQ(OutlineTopics(), (std::vector<std::string>{"Cooking", "Travel", "travel"}));
    // Row 1 is Travel, which has two articles titled Islands in the sample; equal titles keep a
    // row each.
    EXPECT_EQ(OutlineTitles(1), (std::vector<std::string>{"Deserts", "Islands", "Islands"}));
    ASSERT_TRUE(core.New(Answers(false)));
    outline.Reset();
    EXPECT_EQ(outline.TopicCount(), 0);
}

}  // namespace
}  // namespace qm::document
