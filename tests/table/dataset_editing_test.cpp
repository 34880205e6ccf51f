/*
 * Checks the dataset's editing life cycle: insert, edit, post, cancel, delete and key entry, with
 * the events, hooks and states each passes through. A table of cases fixes the exact order of
 * calls, and the remaining tests cover refusals, failed posts, record positions and blobs. Many of
 * them rely on two rules: leaving a modified record posts it, while leaving an unmodified one
 * cancels it. The fixture's Category column is required, so tests that post a new record must fill
 * it or lift the requirement.
 */
#include <algorithm>
#include <functional>

#include "table/dataset_fixture.h"

namespace qm::table::testing {
namespace {

using Trace = std::vector<std::string>;

class EditingTest : public DataSetFixture {};

// One row of the protocol table. The optional prepare step brings the dataset into the starting
// state and its calls are not compared; only those made by act must match the expected trace.
struct ProtocolCase {
    const char* name;
    std::function<void(TMemoryDataSet&)> prepare;
    std::function<void(TMemoryDataSet&)> act;
    Trace expected;
};

TEST_F(EditingTest, RaisesEventsAndCallsHooksInProtocolOrder) {
    const auto setCategory = [](TMemoryDataSet& d) {
        d.FieldByName("Category").SetAsString("News");
    };
    const auto editTitle = [](TMemoryDataSet& d) {
        d.Edit();
        d.FieldByName("Title").SetAsString("Changed");
    };
    // The contrasts matter here. Cancelling an insert ends with AfterScroll because the current
    // record changes, while cancelling an edit does not. Deleting during an edit removes the
    // stored record, but deleting during an insert has nothing stored to remove and turns into a
    // cancel, without any delete event.
    const std::vector<ProtocolCase> cases = {
        {"insert",
         {},
         [](TMemoryDataSet& d) { d.Insert(); },
         {"BeforeInsert", "BeforeScroll", "InternalInitRecord", "State=insert", "OnNewRecord",
          "AfterInsert", "AfterScroll"}},
        {"append",
         {},
         [](TMemoryDataSet& d) { d.Append(); },
         {"BeforeInsert", "BeforeScroll", "InternalInitRecord", "State=insert", "OnNewRecord",
          "AfterInsert", "AfterScroll"}},
        {"edit",
         {},
         [](TMemoryDataSet& d) { d.Edit(); },
         {"BeforeEdit", "InternalEdit", "State=edit", "AfterEdit"}},
        {"post insert",
         [&](TMemoryDataSet& d) {
             // Category must be filled, or Post would stop at the required check before raising
             // BeforePost.
             d.Insert();
             setCategory(d);
         },
         [](TMemoryDataSet& d) { d.Post(); },
         {"BeforePost", "InternalPost", "State=browse", "AfterPost"}},
        {"post edit",
         editTitle,
         [](TMemoryDataSet& d) { d.Post(); },
         {"BeforePost", "InternalPost", "State=browse", "AfterPost"}},
        {"cancel edit",
         editTitle,
         [](TMemoryDataSet& d) { d.Cancel(); },
         {"BeforeCancel", "InternalCancel", "State=browse", "AfterCancel"}},
        {"cancel insert",
         [](TMemoryDataSet& d) { d.Insert(); },
         [](TMemoryDataSet& d) { d.Cancel(); },
         {"BeforeCancel", "InternalCancel", "State=browse", "AfterCancel", "AfterScroll"}},
        {"delete",
         {},
         [](TMemoryDataSet& d) { d.Delete(); },
         {"BeforeDelete", "BeforeScroll", "InternalDelete", "AfterDelete", "AfterScroll"}},
        {"delete while editing",
         editTitle,
         [](TMemoryDataSet& d) { d.Delete(); },
         {"BeforeDelete", "BeforeScroll", "InternalDelete", "State=browse", "AfterDelete",
          "AfterScroll"}},
        {"delete while inserting cancels",
         [](TMemoryDataSet& d) { d.Insert(); },
         [](TMemoryDataSet& d) { d.Delete(); },
         {"BeforeCancel", "InternalCancel", "State=browse", "AfterCancel", "AfterScroll"}},
        {"moving posts a modified edit",
         editTitle,
         [](TMemoryDataSet& d) { d.Next(); },
         {"BeforePost", "InternalPost", "State=browse", "AfterPost", "BeforeScroll",
          "AfterScroll"}},
        {"moving cancels an unmodified edit",
         [](TMemoryDataSet& d) { d.Edit(); },
         [](TMemoryDataSet& d) { d.Next(); },
         {"BeforeCancel", "InternalCancel", "State=browse", "AfterCancel", "BeforeScroll",
          "AfterScroll"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own dataset, so one that deletes or posts cannot affect the next. Two
        // rows give the moving cases a record to go to.
        TMemoryDataSet d(
            {{"ID", ftInteger}, {"Category", ftString, 50, true}, {"Title", ftString}});
        d.AddRow({std::int64_t(1), std::string("News"), std::string("First")});
        d.AddRow({std::int64_t(2), std::string("News"), std::string("Second")});
        TDataSource s(&d);
        s.OnStateChange = [&d](TDataSource& src) {
            d.Trace.push_back("State=" + StateName(src.State()));
        };
        d.Open();
        // An empty std::function tests false; calling it would throw.
        if (c.prepare) {
            c.prepare(d);
        }
        TraceEvents(d, d.Trace);
        // Clearing comes last before the action, since opening and preparing have already added
        // hooks and state changes to the trace.
        d.Trace.clear();
        c.act(d);
        EXPECT_EQ(d.Trace, c.expected);
    }
}

TEST_F(EditingTest, RequiredBlankFieldStopsPostBeforeBeforePost) {
    OpenTraced();
    dataSet.Insert();
    dataSet.FieldByName("Title").SetAsString("No topic");
    TakeTrace();

    ExpectDatabaseError([&] { dataSet.Post(); }, "Field 'Category' must have a value");

    // The refusal happens before BeforePost, so handlers do not see a record that cannot be
    // stored. The insert stays open with its row count unchanged.
    EXPECT_EQ(TakeTrace(), Trace{});
    EXPECT_EQ(dataSet.State(), TDataSetState::dsInsert);
    EXPECT_EQ(dataSet.RowCount(), 3);
}

TEST_F(EditingTest, RequiredCheckNamesTheDisplayLabelAndSkipsReadOnlyFields) {
    dataSet.Open();
    dataSet.FieldByName("Category").SetDisplayLabel("Topic");
    dataSet.Insert();
    ExpectDatabaseError([&] { dataSet.Post(); }, "Field 'Topic' must have a value");

    // The failed Post left the same new record in insert state. Once Category is read-only, its
    // blank value no longer blocks the second Post, as a user could not have filled it.
    dataSet.FieldByName("Category").SetReadOnly(true);
    dataSet.Post();
    EXPECT_EQ(dataSet.RowCount(), 4);
}

TEST_F(EditingTest, StorageFailureInPostKeepsTheEditForAnotherTry) {
    OpenTraced();
    dataSet.Insert();
    dataSet.FieldByName("Category").SetAsString("Tips");
    // Makes just the next Post fail in the storage, so the second one below can succeed.
    dataSet.FailPosts(1);
    TakeTrace();

    ExpectDatabaseError([&] { dataSet.Post(); }, "Post refused by the storage");
    // Neither a state change nor AfterPost follows the failure; the typed value is kept, and
    // calling Post again is enough.
    EXPECT_EQ(TakeTrace(), (Trace{"BeforePost", "InternalPost"}));
    EXPECT_EQ(dataSet.State(), TDataSetState::dsInsert);
    EXPECT_EQ(dataSet.FieldByName("Category").AsString(), "Tips");

    dataSet.Post();
    EXPECT_EQ(dataSet.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(dataSet.FieldByName("Category").AsString(), "Tips");
    EXPECT_EQ(dataSet.RowCount(), 4);
}

TEST_F(EditingTest, PostErrorHandlerDecidesBetweenFailAbortAndRetry) {
    struct Case {
        TDataAction action;
        bool raises;
        TDataSetState stateAfter;
        int rowsAfter;
    };
    // Fail passes the error on to the caller and abort swallows it, but both stay in insert state
    // with 3 rows. Retry posts again, and since one failure was arranged, that attempt succeeds
    // and leaves 4 rows.
    for (const Case c : {Case{TDataAction::daFail, true, TDataSetState::dsInsert, 3},
                         Case{TDataAction::daAbort, false, TDataSetState::dsInsert, 3},
                         Case{TDataAction::daRetry, false, TDataSetState::dsBrowse, 4}}) {
        SCOPED_TRACE(static_cast<int>(c.action));
        TMemoryDataSet d({{"Title", ftString}});
        for (int i = 0; i < 3; ++i) {
            d.AddRow({std::string("row")});
        }
        d.Open();
        int calls = 0;
        d.OnPostError = [&](TDataSet&, const EDatabaseError& error, TDataAction& action) {
            EXPECT_STREQ(error.what(), "Post refused by the storage");
            ++calls;
            // The handler's answer goes back through the reference parameter.
            action = c.action;
        };
        d.Insert();
        d.FailPosts(1);
        bool raised = false;
        try {
            d.Post();
        } catch (const EDatabaseError&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.raises);
        // One call even for retry, because the second attempt does not fail.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(d.State(), c.stateAfter);
        EXPECT_EQ(d.RowCount(), c.rowsAfter);
    }
}

TEST_F(EditingTest, EditOnAnEmptyDatasetInserts) {
    TMemoryDataSet empty({{"Title", ftString}});
    empty.Open();
    TraceEvents(empty, empty.Trace);
    empty.Trace.clear();
    empty.Edit();
    EXPECT_EQ(empty.State(), TDataSetState::dsInsert);
    ASSERT_FALSE(empty.Trace.empty());
    // BeforeInsert as the first event shows that no BeforeEdit was raised before the switch to
    // inserting.
    EXPECT_EQ(empty.Trace.front(), "BeforeInsert");
}

TEST_F(EditingTest, DeleteOnAnEmptyDatasetIsRefusedWithoutEvents) {
    TMemoryDataSet empty({{"Title", ftString}});
    empty.Open();
    TraceEvents(empty, empty.Trace);
    empty.Trace.clear();
    ExpectDatabaseError([&] { empty.Delete(); },
                        "Cannot perform this operation on an empty dataset");
    // The check for an empty dataset comes before the first delete event.
    EXPECT_EQ(empty.Trace, Trace{});
}

TEST_F(EditingTest, OperationsOnAClosedDatasetAreRefused) {
    // The fixture dataset starts closed and is not opened here. Even asking for the record count
    // is refused, not answered with zero.
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { dataSet.Insert(); }, [&] { dataSet.Edit(); }, [&] { dataSet.Delete(); },
             [&] { dataSet.First(); }, [&] { dataSet.Next(); }, [&] { dataSet.RecordCount(); }}) {
        ExpectDatabaseError(operation, "Cannot perform this operation on a closed dataset");
    }
}

TEST_F(EditingTest, ReadOnlyStorageRefusesChanges) {
    // The storage is made read-only before opening; the dataset can still be opened, but insert,
    // edit and delete are all refused.
    dataSet.SetStorageReadOnly(true);
    dataSet.Open();
    EXPECT_FALSE(dataSet.CanModify());
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { dataSet.Insert(); }, [&] { dataSet.Edit(); }, [&] { dataSet.Delete(); }}) {
        ExpectDatabaseError(operation, "Cannot modify a read-only dataset");
    }
    EXPECT_EQ(dataSet.RowCount(), 3);
}

TEST_F(EditingTest, PostOutsideEditingIsRefused) {
    dataSet.Open();
    ExpectDatabaseError([&] { dataSet.Post(); }, "Dataset not in edit or insert mode");
}

TEST_F(EditingTest, NewRecordDefaultsAloneAreNotPostedWhenLeaving) {
    dataSet.Open();
    dataSet.OnNewRecord = [](TDataSet& d) { d.FieldByName("Category").SetAsString("News"); };
    dataSet.Insert();
    // Values set by OnNewRecord do not mark the record as modified, so moving away cancels the
    // insert and the row count stays at 3.
    EXPECT_FALSE(dataSet.Modified());
    EXPECT_EQ(dataSet.FieldByName("Category").AsString(), "News");

    dataSet.First();
    EXPECT_EQ(dataSet.RowCount(), 3);

    dataSet.Insert();
    dataSet.FieldByName("Title").SetAsString("Typed");
    EXPECT_TRUE(dataSet.Modified());
    dataSet.First();
    EXPECT_EQ(dataSet.RowCount(), 4);
    // Once the user has typed something, the record is posted together with its defaults; the
    // default Category also satisfies the required check.
    EXPECT_EQ(dataSet.Row(3)[1], TFieldValue(std::string("News")));
}

TEST_F(EditingTest, CancelledInsertReturnsToTheRecordItWasMadeBefore) {
    dataSet.Open();
    dataSet.Next();
    dataSet.Insert();
    EXPECT_EQ(Title(), "");
    // A record being inserted has no number yet, and its fields are blank.
    EXPECT_EQ(dataSet.RecNo(), -1);
    dataSet.Cancel();
    EXPECT_EQ(Title(), "Second");
}

TEST_F(EditingTest, PostedInsertBecomesTheCurrentRecord) {
    dataSet.Open();
    dataSet.Insert();
    dataSet.FieldByName("Category").SetAsString("Tips");
    dataSet.FieldByName("Title").SetAsString("Fourth");
    dataSet.Post();
    EXPECT_EQ(Title(), "Fourth");
    // The storage appends new rows, so the record gets number 4 although it was inserted while the
    // first one was current.
    EXPECT_EQ(dataSet.RecNo(), 4);
    EXPECT_EQ(dataSet.RecordCount(), 4);
}

TEST_F(EditingTest, CancelledEditRestoresStoredValues) {
    dataSet.Open();
    dataSet.Edit();
    dataSet.FieldByName("Title").SetAsString("Changed");
    dataSet.Cancel();
    EXPECT_EQ(Title(), "First");
    // The edit worked on a buffer, so the stored row was not touched at any time.
    EXPECT_EQ(dataSet.Row(0)[3], TFieldValue(std::string("First")));
}

TEST_F(EditingTest, DeleteMovesToTheNextRecordOrThePriorAtTheEnd) {
    dataSet.Open();
    // Deleting "First" makes its successor current. After Last, "Third" has no successor, so the
    // one before it becomes current; deleting that one too leaves the dataset empty, at both ends.
    dataSet.Delete();
    EXPECT_EQ(Title(), "Second");
    dataSet.Last();
    dataSet.Delete();
    EXPECT_EQ(Title(), "Second");
    dataSet.Delete();
    EXPECT_TRUE(dataSet.IsEmpty());
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_TRUE(dataSet.Bof());
}

TEST_F(EditingTest, SetKeyStateIsPostedByCheckBrowseModeAndRestoredByCancel) {
    dataSet.Open();
    dataSet.SetKey();
    dataSet.FieldByName("Title").SetAsString("Second");
    // In this state field writes go to the key buffer and not to a record; index 3 is the Title
    // column.
    EXPECT_EQ(dataSet.Key()[3], TFieldValue(std::string("Second")));
    TakeTrace();
    dataSet.CheckBrowseMode();
    // Leaving key entry through CheckBrowseMode commits the key, whereas Cancel below restores the
    // earlier one.
    EXPECT_EQ(TakeTrace(), (Trace{"PostKeyBuffer:commit", "State=browse"}));

    dataSet.SetKey();
    TakeTrace();
    dataSet.Cancel();
    EXPECT_EQ(TakeTrace(), (Trace{"PostKeyBuffer:restore", "State=browse"}));
}

TEST_F(EditingTest, CancelDropsOnlyModifiedBlobsAndPostKeepsThem) {
    dataSet.Open();
    // The cast holds because the fixture declares Item as a blob column.
    auto& item = static_cast<TBlobField&>(dataSet.FieldByName("Item"));
    dataSet.Edit();
    item.SetAsString("body");
    EXPECT_TRUE(item.Modified());
    TakeTrace();
    dataSet.Cancel();
    const Trace cancelled = TakeTrace();
    // A modified blob has to be dropped on cancel, or the text just typed would still be seen as
    // the field's value.
    EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), "CloseBlob:Item"), cancelled.end());
    EXPECT_FALSE(item.Modified());
    EXPECT_TRUE(item.IsNull());

    dataSet.Edit();
    item.SetAsString("body");
    dataSet.Post();
    // Post clears the modified flag but keeps the text.
    EXPECT_FALSE(item.Modified());
    EXPECT_EQ(item.AsString(), "body");

    dataSet.Edit();
    TakeTrace();
    dataSet.Cancel();
    // This edit did not touch the blob, so cancelling it must leave the blob alone.
    for (const auto& entry : TakeTrace()) {
        EXPECT_NE(entry, "CloseBlob:Item");
    }
}

TEST_F(EditingTest, ClosingDropsAnUnpostedEdit) {
    dataSet.Open();
    dataSet.Edit();
    dataSet.FieldByName("Title").SetAsString("Changed");
    // Unlike moving to another record, closing throws the modified edit away and does not post it.
    dataSet.Close();
    EXPECT_EQ(dataSet.Row(0)[3], TFieldValue(std::string("First")));
    dataSet.Open();
    EXPECT_EQ(Title(), "First");
}

}  // namespace
}  // namespace qm::table::testing
