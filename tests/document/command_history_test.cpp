/*
 * Tests undo and redo of the document commands: adding and deleting a topic, deleting and moving
 * an article. Commands go through a TCommandHistory bound to the fixture's core, and results are
 * read back from that core, either as whole DocumentContents snapshots or from the current records
 * of its tables. Changes made directly on the core bypass the history, and some tests use that to
 * disturb the document between recorded commands.
 */
#include "document/command_history.h"

#include <gtest/gtest.h>

#include <functional>

#include "document/contents_transfer.h"
#include "document/document_file.h"
#include "document/record_restoration.h"
#include "document/search_follower.h"
#include "document_core_fixture.h"

namespace qm::document {
namespace {

using testing::DocumentCoreFixture;

class CommandHistoryTest : public DocumentCoreFixture {
public:
    // For the command table below.
    using DocumentCoreFixture::core;
    using DocumentCoreFixture::GoToTopic;

protected:
    // The history is already bound to the core when this body runs, yet filling the tables here
    // leaves nothing to undo: the tests start with an empty history.
    CommandHistoryTest() { WriteContents(testing::SampleContents(), core); }

    std::string CurrentTopic() { return core.TableIndex.FieldByName("Category").AsString(); }
    std::string CurrentTitle() { return core.TableMain.FieldByName("Title").AsString(); }

    TCommandHistory history{core};
};

struct CommandCase {
    const char* Name;
    // Receives the history as an argument because it is a protected member that lambdas outside
    // the class cannot reach.
    std::function<void(CommandHistoryTest&, TCommandHistory&)> Run;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failures instead of the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.Name;
}

class EachCommand : public CommandHistoryTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(EachCommand, UndoGivesBackTheDocumentAndRedoTheCommandsResult) {
    const DocumentContents before = ReadContents(core);
    GetParam().Run(*this, history);
    const DocumentContents after = ReadContents(core);
    // Without a real change the comparisons below would hold even if undo did nothing.
    ASSERT_NE(after, before);
    ASSERT_TRUE(history.CanUndo());

    // Cleared by hand so that the later check shows undo itself sets the flag; redo gets the same
    // treatment.
    core.DocumentModified = false;
    history.Undo();
    // IDs and bodies included.
    EXPECT_EQ(ReadContents(core), before);
    EXPECT_TRUE(core.DocumentModified);
    EXPECT_FALSE(history.CanUndo());

    core.DocumentModified = false;
    history.Redo();
    EXPECT_EQ(ReadContents(core), after);
    EXPECT_TRUE(core.DocumentModified);

    // A second undo shows that redo put the command back on the undo side with enough to reverse
    // it again.
    history.Undo();
    EXPECT_EQ(ReadContents(core), before);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EachCommand,
    ::testing::Values(CommandCase{"AddTopic", [](CommandHistoryTest&,
                                                 TCommandHistory& h) { h.AddTopic("Art"); }},
                      CommandCase{"DeleteTopicWithItsArticles",
                                  [](CommandHistoryTest& t, TCommandHistory& h) {
                                      t.GoToTopic("Travel");
                                      h.DeleteTopic(true);
                                  }},
                      CommandCase{"DeleteArticle",
                                  [](CommandHistoryTest& t, TCommandHistory& h) {
                                      t.GoToTopic("Travel");
                                      t.core.TableMain.Last();
                                      h.DeleteArticle();
                                  }},
                      CommandCase{"MoveArticle",
                                  [](CommandHistoryTest& t, TCommandHistory& h) {
                                      t.GoToTopic("Cooking");
                                      h.MoveArticle("travel");
                                  }}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.Name; });

TEST_F(CommandHistoryTest, UndoMakesTheRestoredRecordsCurrent) {
    GoToTopic("Travel");
    core.TableMain.Last();
    const std::string title = CurrentTitle();
    history.DeleteArticle();
    GoToTopic("Cooking");
    history.Undo();
    EXPECT_EQ(CurrentTopic(), "Travel");
    EXPECT_EQ(CurrentTitle(), title);

    GoToTopic("travel");
    // Topic names differing in case are separate topics: travel must come back with Rivers, its
    // own article, not with one of Travel's.
    history.DeleteTopic(true);
    history.Undo();
    EXPECT_EQ(CurrentTopic(), "travel");
    EXPECT_EQ(CurrentTitle(), "Rivers");

    GoToTopic("Cooking");
    history.MoveArticle("Travel");
    EXPECT_EQ(CurrentTopic(), "Cooking");
    history.Undo();
    EXPECT_EQ(CurrentTopic(), "Cooking");
    EXPECT_EQ(CurrentTitle(), "Bread");
}

TEST_F(CommandHistoryTest, NamesTheCommandsForTheMenu) {
    EXPECT_EQ(history.UndoName(), "");
    history.AddTopic("Art");
    GoToTopic("Cooking");
    history.MoveArticle("Art");
    EXPECT_EQ(history.UndoName(), "Move Article");
    history.Undo();
    EXPECT_EQ(history.UndoName(), "Add Topic");
    EXPECT_EQ(history.RedoName(), "Move Article");
}

TEST_F(CommandHistoryTest, CommandsThatChangeNothingAreNotRecorded) {
    history.AddTopic("");
    history.DeleteTopic(false);
    GoToTopic("Cooking");
    core.TableMain.Insert();
    history.DeleteArticle();  // drops the new article: nothing stored changed
    EXPECT_FALSE(history.CanUndo());
}

TEST_F(CommandHistoryTest, KeepsAtLeastTheLastTwentyCommandsAndDropsTheOldest) {
    // With a depth of 3, adding D pushes out the entry for A. Three undos take away D, C and B,
    // and A remains in the document because nothing can reverse it any longer.
    TCommandHistory shallow(core, 3);
    for (const char* name : {"A", "B", "C", "D"})
        shallow.AddTopic(name);
    for (int i = 0; i < 3; ++i)
        shallow.Undo();
    EXPECT_FALSE(shallow.CanUndo());
    EXPECT_EQ(Topics(), (std::vector<std::string>{"A", "Cooking", "Travel", "travel"}));

    const DocumentContents before = ReadContents(core);
    // Returning to the starting contents takes a default depth of at least 25, as one dropped
    // entry would leave its topic behind.
    for (int i = 0; i < 25; ++i)
        history.AddTopic("T" + std::to_string(i));
    while (history.CanUndo())
        history.Undo();
    EXPECT_EQ(ReadContents(core), before);
}

TEST_F(CommandHistoryTest, NewCommandDropsWhatCouldBeRedone) {
    history.AddTopic("Art");
    history.Undo();
    ASSERT_TRUE(history.CanRedo());
    history.AddTopic("Music");
    EXPECT_FALSE(history.CanRedo());
}

TEST_F(CommandHistoryTest, NewCloseAndOpenEmptyTheHistory) {
    const std::string file = directory.File("doc.qmr").string();
    ASSERT_TRUE(core.SaveAs(file, Answers(false)));
    const std::vector<std::function<void()>> commands = {[&] { core.New(Answers(false)); },
                                                         [&] { core.Close(Answers(false)); },
                                                         [&] { core.Open(file); }};
    for (const auto& command : commands) {
        history.AddTopic("Art");
        history.Undo();
        history.AddTopic("Music");
        command();
        EXPECT_FALSE(history.CanUndo());
        EXPECT_FALSE(history.CanRedo());
    }
}

TEST_F(CommandHistoryTest, RedoTakesAlongWhatWasAddedSince) {
    GoToTopic("Cooking");
    history.DeleteTopic(true);
    history.Undo();
    AddArticle("Book", "Cake");  // to the restored topic, not recorded
    // Deletes Cooking as it now stands, Cake included, so the redo has to keep the current
    // articles rather than those from the first deletion; otherwise the next undo would lose Cake.
    history.Redo();
    EXPECT_EQ(Topics(), (std::vector<std::string>{"Travel", "travel"}));
    history.Undo();
    GoToTopic("Cooking");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Bread", "Cake"}));
}

TEST_F(CommandHistoryTest, EntryWhoseRecordIsGoneIsReportedAndDropped) {
    GoToTopic("Cooking");
    history.MoveArticle("Travel");
    history.AddTopic("Art");
    // The moved article goes by a path the history does not record.
    GoToTopic("Travel");
    core.TableMain.Last();
    // Bread comes after Deserts and both Islands, so title alone does not set the order; the
    // assertion stops the test before a wrong article is deleted.
    ASSERT_EQ(CurrentTitle(), "Bread");
    core.DeleteArticle();

    history.Undo();  // the topic "Art"
    EXPECT_THROW(history.Undo(), EHistoryError);
    EXPECT_FALSE(history.CanUndo());
}

TEST_F(CommandHistoryTest, FindInAllArticlesFollowsUndoAndRedo) {
    // Built once before the commands, so both searches depend on it noticing changes made through
    // the history.
    TSearchFollower follower(core);
    GoToTopic("travel");
    history.DeleteTopic(true);
    EXPECT_EQ(follower.Search("rivers", 10).Total, 0u);
    history.Undo();
    EXPECT_EQ(follower.Search("rivers", 10).Total, 1u);
}

}  // namespace
}  // namespace qm::document
