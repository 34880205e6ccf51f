/*
 * Runs the document core's commands on topics and articles and checks the tables, the modified
 * flag, the topic list and the callbacks afterwards. Commands act on the current topic and
 * article, so the tests first place the cursors with GoToTopic or First. Setting up a document
 * already sets DocumentModified, so tests clear the flag before the command whose effect on it
 * they check. TitleSearch runs one body over a table of search terms.
 */
#include <gtest/gtest.h>

#include "document/document_file.h"
#include "document_core_fixture.h"

namespace qm::document {
namespace {

using testing::DocumentCoreFixture;

class DocumentCore : public DocumentCoreFixture {};

TEST_F(DocumentCore, StartsOpenEmptyAndUnmodified) {
    EXPECT_TRUE(core.TableMain.Active());
    EXPECT_TRUE(core.TableIndex.Active());
    EXPECT_EQ(core.TableIndex.RecordCount(), 0);
    EXPECT_EQ(core.TableMain.RecordCount(), 0);
    EXPECT_FALSE(core.DocumentModified);
}

TEST_F(DocumentCore, AddTopicSetsModifiedAndRefreshesTheTopicList) {
    // By bytes the table's order is "TRAVEL", "Travel", "cooking", since capitals sort before
    // small letters. The list drops "Travel" as a repeat of "TRAVEL" and sorts without regard to
    // case, which puts "cooking" first.
    core.AddTopic("Travel");
    core.AddTopic("cooking");
    core.AddTopic("TRAVEL");
    EXPECT_TRUE(core.DocumentModified);
    // Of names equal but for case, the first in the table's order is listed.
    EXPECT_EQ(core.StrHolder1.Names(), (std::vector<std::string>{"cooking", "TRAVEL"}));
    // The refresh leaves the first topic in the table's order current.
    EXPECT_EQ(core.TableIndex.FieldByName("Category").AsString(), "TRAVEL");
}

TEST_F(DocumentCore, EmptyTopicNameAddsNothingButStillMarksModified) {
    core.AddTopic("");
    EXPECT_EQ(core.TableIndex.RecordCount(), 0);
    EXPECT_TRUE(core.DocumentModified);
}

TEST_F(DocumentCore, LongTopicNameIsCutToFiftyCharacters) {
    core.AddTopic(std::string(51, 'a'));
    EXPECT_EQ(Topics(), std::vector<std::string>{std::string(50, 'a')});
}

TEST_F(DocumentCore, NewArticleTakesTheCurrentTopic) {
    // A refused article leaves the flag clear, unlike an empty topic name, which adds nothing and
    // yet sets it.
    EXPECT_FALSE(core.AddArticle()) << "no topic yet";
    EXPECT_FALSE(core.DocumentModified);
    core.AddTopic("Travel");
    AddArticle("Atlas", "Islands");
    EXPECT_EQ(core.TableMain.FieldByName("Category").AsString(), "Travel");
}

TEST_F(DocumentCore, DeleteTopicCascadesOnlyToItsOwnArticles) {
    core.AddTopic("Travel");
    // Differs from the first topic only in case, so a cascade that ignored case would also take
    // the article "kept".
    core.AddTopic("travel");
    core.AddTopic("Empty");
    GoToTopic("Travel");
    for (const char* title : {"a", "b", "c", "d", "e"})
        AddArticle("S", title);
    GoToTopic("travel");
    AddArticle("S", "kept");
    GoToTopic("Travel");
    core.DocumentModified = false;

    core.DeleteTopic(true);
    EXPECT_TRUE(core.DocumentModified);
    EXPECT_EQ(Topics(), (std::vector<std::string>{"Empty", "travel"}));
    GoToTopic("travel");
    EXPECT_EQ(Titles(), std::vector<std::string>{"kept"});

    // A topic without articles must go as well, though the cascade finds nothing to delete.
    GoToTopic("Empty");
    core.DeleteTopic(true);
    EXPECT_EQ(Topics(), std::vector<std::string>{"travel"});
}

TEST_F(DocumentCore, DeclinedTopicDeletionOnlyMarksModified) {
    core.AddTopic("Travel");
    AddArticle("S", "a");
    core.DocumentModified = false;
    // The argument is the answer to the deletion question. With false both tables keep their
    // records, yet the flag is set.
    core.DeleteTopic(false);
    EXPECT_TRUE(core.DocumentModified);
    EXPECT_EQ(Topics(), std::vector<std::string>{"Travel"});
    EXPECT_EQ(Titles(), std::vector<std::string>{"a"});
}

TEST_F(DocumentCore, DeletingAnArticleMarksModified) {
    core.AddTopic("Travel");
    AddArticle("S", "a");
    AddArticle("S", "b");
    core.DocumentModified = false;
    // Makes "a" the current article, since DeleteArticle takes whichever record the cursor is on.
    core.TableMain.First();
    core.DeleteArticle();
    EXPECT_TRUE(core.DocumentModified);
    EXPECT_EQ(Titles(), std::vector<std::string>{"b"});
}

TEST_F(DocumentCore, ArticleControlsFollowTheEditingStates) {
    std::vector<std::string> calls;
    core.ActivateCtrls = [&] { calls.push_back("activate"); };
    core.DeActivateCtrls = [&] { calls.push_back("deactivate"); };
    core.AddTopic("Travel");
    ASSERT_TRUE(core.AddArticle());
    core.TableMain.FieldByName("Title").SetAsString("a");
    core.TableMain.Post();
    // Before the post writes the record, and again after it.
    EXPECT_EQ(calls, (std::vector<std::string>{"activate", "deactivate", "deactivate"}));
    calls.clear();
    // Cancel writes no record, so "deactivate" comes once here and not twice as around a post.
    core.TableMain.Edit();
    core.TableMain.Cancel();
    EXPECT_EQ(calls, (std::vector<std::string>{"activate", "deactivate"}));
}

TEST_F(DocumentCore, ContentsChangesAreToldOncePerCommand) {
    // The count goes to 1 for the topic and to 4 after three articles, each insert and post
    // together counting once. Deleting an article makes it 5. Deleting the topic with its two
    // remaining articles adds one more, not three, so a listener refreshes once per command.
    int changes = 0;
    core.OnContentsChanged = [&] { ++changes; };
    core.AddTopic("Travel");
    EXPECT_EQ(changes, 1);
    for (const char* title : {"a", "b", "c"})
        AddArticle("S", title);
    EXPECT_EQ(changes, 4);
    core.TableMain.First();
    core.TableMain.Next();
    core.TableMain.Edit();
    core.TableMain.Cancel();
    EXPECT_EQ(changes, 4) << "moving and cancelling change nothing";
    core.DeleteArticle();
    EXPECT_EQ(changes, 5);
    core.DeleteTopic(true);
    EXPECT_EQ(changes, 6) << "the topic and its two articles";
    EXPECT_EQ(core.TableIndex.RecordCount(), 0);
}

struct SearchCase {
    const char* Term;
    // The title current afterwards.
    const char* Current;
};

class TitleSearch : public DocumentCoreFixture, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(TitleSearch, FindsTheFirstTitleHoldingTheTermIgnoringAsciiCase) {
    core.AddTopic("Other");
    AddArticle("A", "bread in the other topic");
    core.AddTopic("Travel");
    // AddTopic leaves the first topic in the table's order current, here "Other". Without this
    // step the three articles below would be added there and the search would run in the wrong
    // topic.
    GoToTopic("Travel");
    AddArticle("A", "Mountain Rivers");
    // The literal is split because a hex escape takes in every hex digit that follows it. Written
    // in one piece, the "c" of "cosse" would become part of the escape.
    AddArticle("B",
               "rivers of \xC9"
               "cosse");
    AddArticle("C", "The Last Desert");
    core.SearchTitles(GetParam().Term);
    EXPECT_EQ(core.TableMain.FieldByName("Title").AsString(), GetParam().Current);
    EXPECT_EQ(core.TableIndex.FieldByName("Category").AsString(), "Travel");
}

// "RIVERS" occurs in two titles, so its row also shows that the earlier one is taken.
INSTANTIATE_TEST_SUITE_P(Terms, TitleSearch,
                         ::testing::Values(SearchCase{"RIVERS", "Mountain Rivers"},
                                           SearchCase{"of \xC9",
                                                      "rivers of \xC9"
                                                      "cosse"},
                                           // Accented capitals are not lower-cased, so the small
                                           // accented letter does not match.
                                           SearchCase{"of \xE9", "The Last Desert"},
                                           SearchCase{"desert", "The Last Desert"},
                                           // Only the current topic's articles are searched; with
                                           // no match the last one stays current.
                                           SearchCase{"bread", "The Last Desert"}));

TEST_F(DocumentCore, MoveGivesTheArticleItsNewTopic) {
    core.AddTopic("From");
    core.AddTopic("To");
    GoToTopic("From");
    AddArticle("S", "moved");
    AddArticle("S", "stays");
    // MoveArticle acts on the current article, so the cursor must be on "moved" and not on
    // "stays".
    core.TableMain.First();
    core.DocumentModified = false;
    core.MoveArticle("To");
    EXPECT_TRUE(core.DocumentModified);
    EXPECT_EQ(Titles(), std::vector<std::string>{"stays"});
    GoToTopic("To");
    EXPECT_EQ(Titles(), std::vector<std::string>{"moved"});
}

TEST_F(DocumentCore, MovingWithoutACurrentArticleDoesNothing) {
    core.AddTopic("Empty");
    core.AddTopic("To");
    GoToTopic("Empty");
    core.DocumentModified = false;
    EXPECT_FALSE(core.MoveArticle("To"));
    EXPECT_FALSE(core.DocumentModified);
    GoToTopic("To");
    EXPECT_TRUE(Titles().empty()) << "no empty article was made";
}

TEST_F(DocumentCore, DeletingATopicTakesItOffTheTopicList) {
    core.AddTopic("Gone");
    core.AddTopic("Kept");
    GoToTopic("Gone");
    core.DeleteTopic(true);
    // StrHolder1 is a list kept beside the table, so DeleteTopic has to refresh it as AddTopic
    // does, or "Gone" would still be offered.
    EXPECT_EQ(core.StrHolder1.Names(), std::vector<std::string>{"Kept"});
}

}  // namespace
}  // namespace qm::document
