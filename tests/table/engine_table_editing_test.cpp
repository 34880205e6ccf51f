/*
 * Tests inserting, editing, posting, cancelling, deleting and key searches on real engine tables.
 * Events of the table and state changes of its data source go into one shared trace, so a test can
 * compare their exact order. TakeTrace empties that trace, which lets each step be checked by
 * itself or the events of its preparation be thrown away. Refusals are checked both by their error
 * and by what they leave behind: the state, the buffer and the number of records.
 */
#include <gtest/gtest.h>

#include "engine/engine_error_codes.h"
#include "table/dataset_fixture.h"
#include "table/document_tables.h"

namespace qm::table::testing {
namespace {

class TableEditing : public DocumentTables {
protected:
    // Records the events of the topics table, its state changes included.
    void TraceTopics() {
        TraceEvents(topics, trace);
        // State changes come from the data source, not from the table's own events, but land in
        // the same trace and so show their place among them.
        dataIndex.OnStateChange = [this](TDataSource& source) {
            const auto state = source.State();
            // Every state other than insert and edit is written as browse, key entry included, so
            // this trace suits tests that do not call SetKey.
            trace.push_back(state == TDataSetState::dsInsert ? "State=insert"
                            : state == TDataSetState::dsEdit ? "State=edit"
                                                             : "State=browse");
        };
    }
    std::vector<std::string> TakeTrace() { return std::exchange(trace, {}); }
};

TEST_F(TableEditing, NewTablesAreOpenAndEmpty) {
    EXPECT_TRUE(topics.Active());
    EXPECT_TRUE(articles.Active());
    EXPECT_EQ(topics.RecordCount(), 0);
    EXPECT_TRUE(articles.IsEmpty());
    EXPECT_EQ(topics.FieldCount(), 3);
    EXPECT_EQ(articles.FieldByName("Item").DataType(), ftBlob);
}

TEST_F(TableEditing, InsertAndPostRaiseTheirEventsInOrder) {
    TraceTopics();
    topics.Insert();
    // The engine gives the number during Post; until then the field reads 0 yet does not count as
    // null.
    EXPECT_EQ(topics.FieldByName("ID").AsInteger(), 0) << "no number before the post";
    EXPECT_FALSE(topics.FieldByName("ID").IsNull());
    topics.FieldByName("Category").SetAsString("News");
    topics.Post();
    // The state changes before OnNewRecord and again before AfterPost, so a handler of AfterPost
    // already finds the table in browse.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"BeforeInsert", "BeforeScroll", "State=insert",
                                                     "OnNewRecord", "AfterInsert", "AfterScroll",
                                                     "BeforePost", "State=browse", "AfterPost"}));
    EXPECT_EQ(topics.FieldByName("ID").AsInteger(), 1);
    EXPECT_EQ(Category(), "News");
}

TEST_F(TableEditing, EditPostCancelAndDeleteRaiseTheirEventsInOrder) {
    AddTopic("News");
    AddTopic("Tips");
    TraceTopics();
    topics.Edit();
    topics.FieldByName("Category").SetAsString("Zebra");
    topics.Post();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"BeforeEdit", "State=edit", "AfterEdit",
                                                     "BeforePost", "State=browse", "AfterPost"}));
    topics.Edit();
    topics.FieldByName("Category").SetAsString("Ignored");
    topics.Cancel();
    EXPECT_EQ(TakeTrace(),
              (std::vector<std::string>{"BeforeEdit", "State=edit", "AfterEdit", "BeforeCancel",
                                        "State=browse", "AfterCancel"}));
    EXPECT_EQ(Category(), "Zebra");
    // Deleting happens within browse, so the trace shows scroll events but no state change.
    topics.Delete();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"BeforeDelete", "BeforeScroll", "AfterDelete",
                                                     "AfterScroll"}));
    EXPECT_EQ(topics.RecordCount(), 1);
    // The deleted record was the last in index order, so the table falls back to the one before
    // it.
    EXPECT_EQ(Category(), "News");
}

TEST_F(TableEditing, PostWithoutARequiredValueStopsBeforeBeforePost) {
    TraceTopics();
    topics.Insert();
    // Drops the events of Insert, so that the check below sees those of Post alone.
    TakeTrace();
    ExpectDatabaseError([&] { topics.Post(); }, "Field 'Category' must have a value");
    EXPECT_TRUE(TakeTrace().empty()) << "neither BeforePost nor any state change";
    // The refused insert stays open and must be cancelled or completed by the caller.
    EXPECT_EQ(topics.State(), TDataSetState::dsInsert);
    topics.Cancel();
    EXPECT_EQ(topics.RecordCount(), 0);
}

// The document tables have no unique key a user can repeat (ID is always the
// engine's), so the engine's refusal is shown on a topics table whose index
// is unique.
TEST_F(TableEditing, PostRefusedByTheEngineKeepsTheInsert) {
    TEngineTable unique;
    unique.SetSessionName(kSessionName);
    unique.SetInMemory(true);
    unique.SetExclusive(true);
    unique.SetTableName("unique.dat");
    unique.FieldDefs().Add("ID", ftAutoInc, 0, true);
    unique.FieldDefs().Add("Category", ftString, 50, true);
    unique.IndexDefs().Add("", "ID", ixPrimary | ixUnique);
    // Unlike the fixture's index of this name, this one is unique, so a second "News" breaks it.
    unique.IndexDefs().Add("index", "Category", ixUnique);
    unique.BuildTable();
    unique.SetIndexName("index");
    unique.Open();
    unique.Append();
    unique.FieldByName("Category").SetAsString("News");
    unique.Post();

    TraceEvents(unique, trace);
    unique.Append();
    unique.FieldByName("Category").SetAsString("News");
    // Drops the events of Append; what remains comes from the refused Post.
    TakeTrace();
    ExpectEngineError([&] { unique.Post(); }, engine::kKeyViolation);
    // BeforePost was raised because the required value is there; the engine refuses only
    // afterwards.
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{"BeforePost"}) << "no AfterPost";
    EXPECT_EQ(unique.State(), TDataSetState::dsInsert);
    EXPECT_EQ(unique.FieldByName("Category").AsString(), "News") << "the buffer keeps the values";
    // Correcting the value is enough. The same insert is posted again, with no second Append.
    unique.FieldByName("Category").SetAsString("Tips");
    unique.Post();
    // "News" and "Tips"; the refused attempt added nothing.
    EXPECT_EQ(unique.RecordCount(), 2);
    unique.Close();
}

TEST_F(TableEditing, AnIdWrittenInAnEditIsNotStored) {
    AddTopic("News");
    AddTopic("Tips");
    topics.Edit();
    // Writing the ID raises no error, and although 1 belongs to "News" the post meets no key
    // violation. The record keeps its number 2.
    topics.FieldByName("ID").SetAsInteger(1);
    topics.Post();
    EXPECT_EQ(topics.FieldByName("ID").AsInteger(), 2);
}

TEST_F(TableEditing, EditOnAnEmptyTableInsertsAndDeleteIsRefused) {
    ExpectDatabaseError([&] { topics.Delete(); },
                        "Cannot perform this operation on an empty dataset");
    // With no record to edit, Edit starts an insert instead of failing as Delete does.
    topics.Edit();
    EXPECT_EQ(topics.State(), TDataSetState::dsInsert);
}

TEST_F(TableEditing, RecordsComeInTheOrderOfTheIndex) {
    // Added against the alphabet, so index order and ID order differ: Tips gets 1, News 2 and Mail
    // 3.
    for (const char* name : {"Tips", "News", "Mail"}) {
        AddTopic(name);
    }
    std::vector<std::string> names;
    for (topics.First(); !topics.Eof(); topics.Next()) {
        names.push_back(Category());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Mail", "News", "Tips"}));
    topics.SetIndexName("");
    topics.First();
    EXPECT_EQ(Category(), "Tips") << "the primary index orders by ID";
}

TEST_F(TableEditing, ACategoryOf51CharactersIsStoredCut) {
    // Category is defined with 50 characters; a longer text is cut without an error.
    AddTopic(std::string(51, 'c'));
    EXPECT_EQ(Category(), std::string(50, 'c'));
}

TEST_F(TableEditing, WritingAFieldOutsideEditIsRefused) {
    AddTopic("News");
    // AddTopic has posted, so the table is back in browse.
    ExpectDatabaseError([&] { topics.FieldByName("Category").SetAsString("x"); },
                        "Dataset not in edit or insert mode");
    topics.FieldByName("Language").SetReadOnly(true);
    // Now the state would allow writing, which leaves the read-only mark as the reason for the
    // refusal.
    topics.Edit();
    ExpectDatabaseError([&] { topics.FieldByName("Language").SetAsString("x"); },
                        "Field 'Language' cannot be modified");
}

}  // namespace
}  // namespace qm::table::testing

namespace qm::table::testing {
namespace {

TEST_F(TableEditing, AKeySearchWritesOnlyKeyFieldsAndFindsTheRecord) {
    // The table ends up on Tips, so arriving at News later shows that the search moved it.
    for (const char* name : {"Mail", "News", "Tips"}) {
        AddTopic(name);
    }
    topics.SetKey();
    EXPECT_EQ(topics.State(), TDataSetState::dsSetKey);
    // The current index covers Category and Language, so ID is not a part of the key.
    ExpectDatabaseError([&] { topics.FieldByName("ID").SetAsInteger(1); },
                        "Field 'ID' is not indexed and cannot be modified");
    topics.FieldByName("Category").SetAsString("News");
    // Language is left blank in the key, as it is in the records AddTopic stores.
    EXPECT_TRUE(topics.GotoKey());
    EXPECT_EQ(topics.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Category(), "News");
    topics.SetKey();
    topics.FieldByName("Category").SetAsString("Nothing");
    // Not finding a record is reported by the result, not by an exception.
    EXPECT_FALSE(topics.GotoKey());
    EXPECT_EQ(Category(), "News") << "a failed search stays where it was";
    topics.SetKey();
    // Cancel leaves key entry without searching.
    topics.Cancel();
    EXPECT_EQ(topics.State(), TDataSetState::dsBrowse);
}

}  // namespace
}  // namespace qm::table::testing
