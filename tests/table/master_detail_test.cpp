/*
 * Checks how a detail dataset of articles follows the current record of a topics dataset. The
 * master's movement reaches `articles` through `dataIndex`, and `articles` narrows itself to the
 * rows whose category matches. Each test moves, edits, clears or unlinks the master and then reads
 * the titles that remain visible. Where scroll events matter, tracing is switched on just before
 * the step under test, so the setup leaves nothing in the trace.
 */
#include <gtest/gtest.h>

#include "table/dataset_fixture.h"
#include "table/document_tables.h"

namespace qm::table::testing {
namespace {

// Two topics with two articles each, the topics table on "News".
class MasterDetail : public DocumentTables {
protected:
    // Articles go in with source "b" before "a", so a correct title order can only come from the
    // index and not from the order of insertion.
    MasterDetail() {
        AddTopic("Tips");
        AddArticle("b", "Tip 2");
        AddArticle("a", "Tip 1");
        AddTopic("News");
        AddArticle("b", "News 2");
        AddArticle("a", "News 1");
    }

    void TraceArticles() { TraceEvents(articles, trace); }
    // Hands over the events so far and leaves an empty trace, so a second call would report only
    // what came later.
    std::vector<std::string> TakeTrace() { return std::exchange(trace, {}); }
};

TEST_F(MasterDetail, TheDetailShowsTheCurrentTopicsArticlesBySourceThenTitle) {
    EXPECT_EQ(Titles(), (std::vector<std::string>{"News 1", "News 2"}));
    EXPECT_EQ(articles.RecordCount(), 2);
    GoToTopic("Tips");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Tip 1", "Tip 2"}));
}

// The detail is first put on its last article, so landing on "News 1" has to come from the new
// range. One scroll pair is expected for the whole move.
TEST_F(MasterDetail, MovingTheMasterReRangesAndGoesToTheFirstArticle) {
    GoToTopic("Tips");
    articles.Last();
    TraceArticles();
    topics.First();
    ASSERT_EQ(Category(), "News");
    EXPECT_EQ(Title(), "News 1");
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"BeforeScroll", "AfterScroll"}));
}

// Refreshing and going to the first topic both end on "News" again. With the link value unchanged
// the range is not set anew, so the position on "News 2" survives and no scroll event is raised.
TEST_F(MasterDetail, TheSameTopicAgainLeavesTheDetailWhereItIs) {
    articles.Last();
    TraceArticles();
    topics.Refresh();
    topics.First();
    EXPECT_EQ(Title(), "News 2");
    EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(MasterDetail, RenamingTheMastersFieldInEditReRangesAtOnce) {
    topics.Edit();
    topics.FieldByName("Category").SetAsString("Tips");
    EXPECT_EQ(Title(), "Tip 1") << "ranged on the unposted value";
    topics.FieldByName("Category").SetAsString("Other");
    EXPECT_TRUE(articles.IsEmpty());
    // Cancelling brings "News" back as the link value, which ranges the detail once more and puts
    // it on the first article.
    topics.Cancel();
    EXPECT_EQ(Title(), "News 1");
}

TEST_F(MasterDetail, ANewArticleStartsWithTheCurrentTopicBeforeOnNewRecord) {
    std::string seen;
    articles.OnNewRecord = [&](TDataSet&) { seen = articles.FieldByName("Category").AsString(); };
    articles.Insert();
    EXPECT_EQ(seen, "News");
    EXPECT_FALSE(articles.Modified()) << "the master's values alone do not make it worth posting";
}

// Unlinking and relinking treat the position differently: dropping the master keeps the article,
// while setting it again goes to the first one in the range.
TEST_F(MasterDetail, UnlinkingShowsAllArticlesAndRelinkingRestoresTheRange) {
    articles.Last();
    articles.SetMasterSource(nullptr);
    EXPECT_EQ(Title(), "News 2") << "the current article is kept";
    EXPECT_EQ(articles.RecordCount(), 4);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"News 1", "News 2", "Tip 1", "Tip 2"}));
    articles.SetMasterSource(&dataIndex);
    EXPECT_EQ(Title(), "News 1");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"News 1", "News 2"}));
}

TEST_F(MasterDetail, AnEmptyMasterGivesABlankRangeWithNoArticles) {
    topics.ClearRecords();
    EXPECT_TRUE(articles.IsEmpty());
    EXPECT_EQ(articles.RecordCount(), 0);
}

// The edited article has source "a", so under its new title it is still first when the range
// returns to "News".
TEST_F(MasterDetail, APendingDetailEditIsPostedBeforeTheMasterMoves) {
    articles.Edit();
    articles.FieldByName("Title").SetAsString("News 0");
    GoToTopic("Tips");
    EXPECT_EQ(articles.State(), TDataSetState::dsBrowse);
    GoToTopic("News");
    EXPECT_EQ(Title(), "News 0");
}

TEST_F(MasterDetail, CircularLinksAreRefused) {
    // A source over the detail itself is the shortest loop. The second case is longer: topics
    // would follow articles, which already follow topics.
    TDataSource ownSource(&articles);
    ExpectDatabaseError([&] { articles.SetMasterSource(&ownSource); },
                        "Circular datalinks are not allowed");
    ExpectDatabaseError([&] { topics.SetMasterSource(&dataMain); },
                        "Circular datalinks are not allowed");
    EXPECT_EQ(articles.MasterSource(), &dataIndex) << "the old source stays";
}

TEST_F(MasterDetail, LinkFieldErrorsAreReported) {
    ExpectDatabaseError([&] { articles.SetMasterFields("Missing"); }, "Field 'Missing' not found");
    // Four master fields are one more than the three key fields Category, Source and Title of the
    // index.
    ExpectDatabaseError([&] { articles.SetMasterFields("Category;Language;ID;Category"); },
                        "Field index out of range");
}

TEST_F(MasterDetail, ADetailOpenedWhileTheMasterIsOpenComesUpRanged) {
    articles.Close();
    articles.Open();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"News 1", "News 2"}));
}

// Choosing an index by its fields clears the index name, yet the link must keep working, both at
// once and on the next move of the master.
TEST_F(MasterDetail, ChangingTheDetailsIndexSetsTheRangeAgain) {
    articles.SetIndexFieldNames("Category;Source;Title");
    EXPECT_EQ(articles.IndexName(), "");
    EXPECT_EQ(articles.ActiveIndex().KeyFieldCount, 3);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"News 1", "News 2"}));
    GoToTopic("Tips");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Tip 1", "Tip 2"}));
}

}  // namespace
}  // namespace qm::table::testing
