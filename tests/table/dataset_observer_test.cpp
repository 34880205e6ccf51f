/*
 * Checks what a dataset tells its observers about stored, removed and replaced records, and how
 * the link ends when either side goes away. A test attaches a RecordingObserver to one of the
 * fixture's tables, works on the table and compares the lines written down. Where AddObserver
 * stands matters, because records added before it leave no line. The last test turns to putting a
 * deleted record back under its old number.
 */
#include <gtest/gtest.h>

#include "engine/engine_error_codes.h"
#include "table/bytes_stream.h"
#include "table/document_tables.h"

namespace qm::table::testing {
namespace {

// Writes down what it hears, with the values the fields read at that moment.
class RecordingObserver : public TDataSetObserver {
public:
    void RecordStored(TDataSet& dataSet, bool inserted) noexcept override {
        heard.push_back(std::string(inserted ? "inserted " : "updated ") + Describe(dataSet));
    }
    void RecordRemoved(TDataSet& dataSet) noexcept override {
        heard.push_back("removed " + Describe(dataSet));
    }
    void RecordsReplaced(TDataSet&) noexcept override { heard.push_back("replaced"); }

    std::vector<std::string> heard;

private:
    // Fits the articles table, since it reads ID, Title and Item.
    static std::string Describe(TDataSet& dataSet) {
        std::string text =
            dataSet.FieldByName("ID").AsString() + " " + dataSet.FieldByName("Title").AsString();
        auto& body = static_cast<TBlobField&>(dataSet.FieldByName("Item"));
        // A blank body adds no brackets, so an article without one reads "2 Second".
        if (!body.IsNull())
            text += " [" + body.AsString() + "]";
        return text;
    }
};

class DataSetObserverTest : public DocumentTables {
protected:
    // AddArticle never sets the required Category; it comes from the current topic, so a topic
    // must exist first.
    DataSetObserverTest() { AddTopic("News"); }
};

TEST_F(DataSetObserverTest, HearsEachStoredAndRemovedRecordWithItsValues) {
    RecordingObserver observer;
    articles.AddObserver(observer);
    AddArticle("Wire", "First", "body one");
    AddArticle("Wire", "Second");
    articles.Edit();
    articles.FieldByName("Title").SetAsString("Second, revised");
    articles.Post();
    // An edit that is cancelled stores nothing, so it has no line in the expected list.
    articles.Edit();
    articles.Cancel();
    // The removed record's values can still be read during the notification, hence the title in
    // "removed 2 Second, revised".
    articles.Delete();
    EXPECT_EQ(observer.heard,
              (std::vector<std::string>{"inserted 1 First [body one]", "inserted 2 Second",
                                        "updated 2 Second, revised", "removed 2 Second, revised"}));
}

TEST_F(DataSetObserverTest, RefusedPostIsNotHeard) {
    RecordingObserver observer;
    topics.AddObserver(observer);
    topics.Insert();
    EXPECT_ANY_THROW(topics.Post()) << "Category is required";
    topics.Cancel();
    EXPECT_TRUE(observer.heard.empty());
}

TEST_F(DataSetObserverTest, EmptyingAndLoadingReplaceAllRecords) {
    AddArticle("Wire", "First");
    TBytesStream image;
    articles.WriteImage(image);
    RecordingObserver observer;
    articles.AddObserver(observer);
    // Emptying is heard as one "replaced", not as a removal for each record, and loading the image
    // gives the second.
    articles.ClearRecords();
    articles.ReadImage(image);
    EXPECT_EQ(observer.heard, (std::vector<std::string>{"replaced", "replaced"}));
}

TEST_F(DataSetObserverTest, EveryObserverHearsAndALeavingOneIsForgotten) {
    RecordingObserver stays;
    articles.AddObserver(stays);
    {
        // Goes out of scope without RemoveObserver, so the next AddArticle must no longer reach
        // it.
        RecordingObserver leaves;
        articles.AddObserver(leaves);
        AddArticle("Wire", "First");
        EXPECT_EQ(leaves.heard.size(), 1u);
    }
    AddArticle("Wire", "Second");
    EXPECT_EQ(stays.heard.size(), 2u);
    articles.RemoveObserver(stays);
    AddArticle("Wire", "Third");
    EXPECT_EQ(stays.heard.size(), 2u);
}

TEST_F(DataSetObserverTest, ObserverOutlivingItsDatasetIsLetGo) {
    RecordingObserver observer;
    {
        TEngineTable table;
        table.AddObserver(observer);
        EXPECT_EQ(observer.Observed(), &table);
    }
    // The dataset's end clears the observer's pointer, which would otherwise dangle.
    EXPECT_EQ(observer.Observed(), nullptr);
}

TEST_F(DataSetObserverTest, RemovedRecordGoesBackUnderItsOwnNumber) {
    AddArticle("Wire", "First");
    AddArticle("Wire", "Second");
    AddArticle("Wire", "Third");
    GoToTopic("News");
    articles.First();
    articles.Delete();  // "First", number 1

    // With this on, the ID written into an insert is stored instead of a new number.
    articles.SetKeepAutoIncOnInsert(true);
    articles.Insert();
    articles.FieldByName("ID").SetAsInteger(1);
    articles.FieldByName("Title").SetAsString("First");
    articles.Post();
    EXPECT_EQ(articles.FieldByName("ID").AsInteger(), 1);

    // A number in use is refused by the primary index and changes nothing.
    articles.Insert();
    articles.FieldByName("ID").SetAsInteger(2);
    articles.FieldByName("Title").SetAsString("Clash");
    ExpectEngineError([&] { articles.Post(); }, engine::kKeyViolation);
    articles.Cancel();
    articles.SetKeepAutoIncOnInsert(false);

    // Numbering goes on after the highest number given.
    AddArticle("Wire", "Fourth");
    // The numbers in use are 1, 2 and 3, so the next is 4, although the last one stored was 1.
    EXPECT_EQ(articles.FieldByName("ID").AsInteger(), 4);
    // Category and Source are equal throughout, so the index orders these by Title.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"First", "Fourth", "Second", "Third"}));
}

}  // namespace
}  // namespace qm::table::testing
