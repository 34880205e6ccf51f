/*
 * Checks movement through a dataset, alone and with several records buffered for a link. The first
 * tests cover position, both end flags, scroll events, bookmarks, filtering and calculated fields.
 * The window tests add two rows and a link that shows three records, so that moving either changes
 * the active row or scrolls the buffer. Most expectations depend on the fixture's row order, and
 * steps within a test carry on from the position the previous one left.
 */
#include <functional>

#include "table/data_link.h"
#include "table/dataset_fixture.h"

namespace qm::table::testing {
namespace {

using Trace = std::vector<std::string>;

class NavigationTest : public DataSetFixture {};

TEST_F(NavigationTest, MovesThroughRecordsAndFlagsBothEnds) {
    struct Step {
        const char* action;
        std::function<void(TDataSet&)> move;
        const char* title;
        bool bof;
        bool eof;
    };
    dataSet.Open();
    EXPECT_EQ(Title(), "First");
    EXPECT_TRUE(dataSet.Bof());
    EXPECT_FALSE(dataSet.Eof());
    // Standing on the last record does not set Eof; trying to go past it, or calling Last, does.
    // Bof works the same way, so moving back two from "Third" lands on "First" with Bof still
    // false.
    const std::vector<Step> steps = {
        {"next", [](TDataSet& d) { d.Next(); }, "Second", false, false},
        {"next", [](TDataSet& d) { d.Next(); }, "Third", false, false},
        {"next past the end", [](TDataSet& d) { d.Next(); }, "Third", false, true},
        {"prior", [](TDataSet& d) { d.Prior(); }, "Second", false, false},
        {"first", [](TDataSet& d) { d.First(); }, "First", true, false},
        {"prior past the start", [](TDataSet& d) { d.Prior(); }, "First", true, false},
        {"last", [](TDataSet& d) { d.Last(); }, "Third", false, true},
        {"move back two", [](TDataSet& d) { d.MoveBy(-2); }, "First", false, false},
        {"move on five", [](TDataSet& d) { d.MoveBy(5); }, "Third", false, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action);
        step.move(dataSet);
        EXPECT_EQ(Title(), step.title);
        EXPECT_EQ(dataSet.Bof(), step.bof);
        EXPECT_EQ(dataSet.Eof(), step.eof);
    }
}

TEST_F(NavigationTest, MoveByReportsHowFarItGot) {
    dataSet.Open();
    // The result is the distance really covered, with its sign: from the first of three records, a
    // move of 5 covers 2.
    EXPECT_EQ(dataSet.MoveBy(5), 2);
    EXPECT_EQ(dataSet.MoveBy(-1), -1);
    EXPECT_EQ(dataSet.MoveBy(-5), -1);
}

TEST_F(NavigationTest, EveryMoveRaisesScrollEvents) {
    OpenTraced();
    dataSet.Next();
    dataSet.Last();
    dataSet.Next();
    dataSet.First();
    // Four moves give four pairs. The second Next is already at the end and stays where it is, yet
    // still raises both events.
    EXPECT_EQ(TakeTrace(), (Trace{"BeforeScroll", "AfterScroll", "BeforeScroll", "AfterScroll",
                                  "BeforeScroll", "AfterScroll", "BeforeScroll", "AfterScroll"}));
}

TEST_F(NavigationTest, EmptyDatasetIsAtBothEnds) {
    TMemoryDataSet empty({{"Title", ftString}});
    empty.Open();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.Bof());
    EXPECT_TRUE(empty.Eof());
    // With no current record, the number is -1, the bookmark is empty and fields read as null,
    // without an error.
    EXPECT_EQ(empty.RecNo(), -1);
    EXPECT_TRUE(empty.Bookmark().empty());
    EXPECT_TRUE(empty.FieldByName("Title").IsNull());
    empty.Next();
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.RecordCount(), 0);
}

TEST_F(NavigationTest, RecordNumbersAndCount) {
    dataSet.Open();
    EXPECT_EQ(dataSet.RecordCount(), 3);
    EXPECT_EQ(dataSet.RecNo(), 1);
    // Record numbers start at 1, while the row indexes used by the fixture start at 0.
    dataSet.SetRecNo(3);
    EXPECT_EQ(Title(), "Third");
    EXPECT_EQ(dataSet.RecNo(), 3);
}

TEST_F(NavigationTest, RefreshRereadsTheBufferedRecords) {
    dataSet.Open();
    dataSet.Next();
    // This changes the storage behind the dataset's back: index 1 is the current record, but the
    // buffer goes on showing the old title until Refresh.
    dataSet.ReplaceRow(1, {std::int64_t(2), std::string("News"), {}, std::string("Renamed")});
    EXPECT_EQ(Title(), "Second");
    TakeTrace();
    dataSet.Refresh();
    EXPECT_EQ(Title(), "Renamed");
    EXPECT_EQ(TakeTrace(), (Trace{"InternalRefresh"}));
}

TEST_F(NavigationTest, BookmarkLeadsBackToItsRecord) {
    dataSet.Open();
    dataSet.Next();
    const TBookmark second = dataSet.Bookmark();
    dataSet.Last();
    const TBookmark third = dataSet.Bookmark();
    dataSet.First();
    dataSet.GotoBookmark(second);
    EXPECT_EQ(Title(), "Second");

    EXPECT_LT(dataSet.CompareBookmarks(second, third), 0);
    EXPECT_GT(dataSet.CompareBookmarks(third, second), 0);
    EXPECT_EQ(dataSet.CompareBookmarks(second, second), 0);
    // Empty bookmarks equal each other and sort after any real one, so comparing them is allowed.
    EXPECT_EQ(dataSet.CompareBookmarks({}, {}), 0);
    EXPECT_LT(dataSet.CompareBookmarks(second, {}), 0);
    EXPECT_GT(dataSet.CompareBookmarks({}, second), 0);

    dataSet.Insert();
    // The record being inserted is not stored yet, so there is nothing to come back to.
    EXPECT_TRUE(dataSet.Bookmark().empty());
}

TEST_F(NavigationTest, FilterSkipsRejectedRecords) {
    dataSet.OnFilterRecord = [](TDataSet& d, bool& accept) {
        // While the filter runs, the dataset is in filter state and its fields read the record
        // being tested, not the current one.
        EXPECT_EQ(d.State(), TDataSetState::dsFilter);
        accept = d.FieldByName("Category").AsString() == "News";
    };
    dataSet.Open();
    dataSet.Last();
    // Setting the handler alone does not filter; "Third" is in "Tips" and still reachable.
    EXPECT_EQ(Title(), "Third");

    dataSet.SetFiltered(true);
    // The current record was rejected by the filter, so switching it on moves to the first
    // accepted one.
    EXPECT_EQ(Title(), "First");
    dataSet.Last();
    EXPECT_EQ(Title(), "Second");
    dataSet.Next();
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_EQ(Title(), "Second");

    dataSet.SetFiltered(false);
    dataSet.Last();
    EXPECT_EQ(Title(), "Third");
}

TEST_F(NavigationTest, CalculatedFieldsAreComputedForEveryFetchedRecord) {
    // Fields added before opening replace the automatic set, which is why Item is left out here
    // and cannot be found at the end.
    dataSet.AddField("ID", ftInteger);
    dataSet.AddField("Category", ftString, 50);
    dataSet.AddField("Title", ftString, 250);
    dataSet.AddField("Heading", ftString, 300, TFieldKind::fkCalculated);
    dataSet.OnCalcFields = [](TDataSet& d) {
        d.FieldByName("Heading").SetAsString(d.FieldByName("Category").AsString() + ": " +
                                             d.FieldByName("Title").AsString());
    };
    dataSet.Open();
    EXPECT_EQ(dataSet.FieldByName("Heading").AsString(), "News: First");
    // A calculated field has no column in the storage, which its negative number shows.
    EXPECT_LT(dataSet.FieldByName("Heading").FieldNo(), 0);
    dataSet.Last();
    EXPECT_EQ(dataSet.FieldByName("Heading").AsString(), "Tips: Third");
    ExpectDatabaseError([&] { dataSet.FieldByName("Item"); }, "Field 'Item' not found");
}

TEST_F(NavigationTest, WritingADataFieldWhileCalculatingIsRefused) {
    dataSet.OnCalcFields = [](TDataSet& d) { d.FieldByName("Title").SetAsString("x"); };
    dataSet.AddField("Title", ftString, 250);
    dataSet.AddField("Heading", ftString, 10, TFieldKind::fkCalculated);
    // Opening fetches the first record and so runs the handler. Writing a stored field from there
    // raises an error, and the dataset is closed again.
    ExpectDatabaseError([&] { dataSet.Open(); }, "Dataset not in edit or insert mode");
    EXPECT_FALSE(dataSet.Active());
}

// A link that shows several records, as a grid would.
class TRowsLink : public TDataLink {
public:
    std::vector<int> Scrolls;

protected:
    void DataSetScrolled(int distance) override { Scrolls.push_back(distance); }
};

class WindowTest : public NavigationTest {
protected:
    WindowTest() {
        dataSet.AddRow({std::int64_t(4), std::string("Tips"), {}, std::string("Fourth")});
        dataSet.AddRow({std::int64_t(5), std::string("Tips"), {}, std::string("Fifth")});
        // The link's size is set before the dataset opens, so the first fetch already fills three
        // records.
        rows.SetBufferCount(3);
        rows.SetDataSource(&source);
        dataSet.Open();
    }

    // The titles of the link's rows, read by making each the active record.
    std::vector<std::string> Rows() {
        std::vector<std::string> titles;
        const int active = rows.ActiveRecord();
        for (int row = 0; row < rows.RecordCount(); ++row) {
            // This only changes which buffered row the dataset's fields read; it does not scroll,
            // and the active row is put back afterwards.
            rows.SetActiveRecord(row);
            titles.push_back(Title());
        }
        rows.SetActiveRecord(active);
        return titles;
    }

    TRowsLink rows;
};

TEST_F(WindowTest, BuffersAsManyRecordsAsTheLargestLinkShows) {
    EXPECT_EQ(dataSet.BufferCount(), 3);
    EXPECT_EQ(Rows(), (Trace{"First", "Second", "Third"}));
    EXPECT_EQ(rows.ActiveRecord(), 0);

    dataSet.Next();
    dataSet.Next();
    EXPECT_EQ(rows.ActiveRecord(), 2);
    // The active row is already the last of the window, so the buffer scrolls by one and "First"
    // drops out.
    dataSet.Next();
    EXPECT_EQ(Rows(), (Trace{"Second", "Third", "Fourth"}));
    EXPECT_EQ(rows.ActiveRecord(), 2);
    EXPECT_EQ(Title(), "Fourth");

    dataSet.Last();
    EXPECT_EQ(Rows(), (Trace{"Third", "Fourth", "Fifth"}));
    dataSet.MoveBy(-2);
    EXPECT_EQ(rows.ActiveRecord(), 0);
    dataSet.Prior();
    EXPECT_EQ(Rows(), (Trace{"Second", "Third", "Fourth"}));
    EXPECT_EQ(Title(), "Second");
    // A distance of 0 means that the active row moved within the window. The two first moves and
    // MoveBy(-2) did that, the third Next scrolled by 1 and Prior by -1; Last adds no entry.
    EXPECT_EQ(rows.Scrolls, (std::vector<int>{0, 0, 1, 0, -1}));
}

TEST_F(WindowTest, ShrinksWhenTheLargeLinkGoes) {
    dataSet.Next();
    // The buffer shrinks to a single record, which has to be the current one and not the first of
    // the old window.
    rows.SetDataSource(nullptr);
    EXPECT_EQ(dataSet.BufferCount(), 1);
    EXPECT_EQ(dataSet.BufferedRecords(), 1);
    EXPECT_EQ(Title(), "Second");
}

TEST_F(WindowTest, EditingARowOfTheWindowWorksOnThatRecord) {
    // Choosing a row makes its record the target of edits, so no move is needed before Edit.
    rows.SetActiveRecord(1);
    dataSet.Edit();
    dataSet.FieldByName("Title").SetAsString("Second, edited");
    dataSet.Post();
    EXPECT_EQ(dataSet.Row(1)[3], TFieldValue(std::string("Second, edited")));
    EXPECT_EQ(Rows(), (Trace{"First", "Second, edited", "Third"}));

    rows.SetActiveRecord(2);
    dataSet.Delete();
    EXPECT_EQ(dataSet.RowCount(), 4);
    // "Third" was deleted, and the record after it takes its place.
    EXPECT_EQ(Title(), "Fourth");
}

TEST_F(WindowTest, InsertedRowStandsBeforeTheCurrentOne) {
    dataSet.Next();
    dataSet.Insert();
    // The blank row takes a place in the window and pushes "Third" out; Cancel brings it back.
    EXPECT_EQ(Rows(), (Trace{"First", "", "Second"}));
    EXPECT_EQ(rows.ActiveRecord(), 1);
    dataSet.Cancel();
    EXPECT_EQ(Rows(), (Trace{"First", "Second", "Third"}));
    EXPECT_EQ(Title(), "Second");
}

}  // namespace
}  // namespace qm::table::testing
