/*
 * Checks that a table can be written to a byte stream as an image and read back, and what happens
 * when the stream is empty, cut short, fails or meets a closed table. The fixture fills a topics
 * table and an articles table linked to it as master and detail, and its Save and Load helpers fix
 * the order for a full round trip. The tests then compare record counts, current records and
 * bodies, so many expected numbers depend on the fixture's records and on whether the detail is
 * limited to one topic.
 */
#include <gtest/gtest.h>

#include "engine/engine_error_codes.h"
#include "table/bytes_stream.h"
#include "table/dataset_fixture.h"
#include "table/document_tables.h"

namespace qm::table::testing {
namespace {

// An image's size must be a whole multiple of this, so two steps make 131070 bytes.
constexpr std::int64_t kImageStep = 65535;

class TableImage : public DocumentTables {
protected:
    // Leaves two topics and three articles, two under Tips and one under News. Tip 2 is added
    // before Tip 1 and Tips before News, so a test that expects sorted order cannot pass on
    // insertion order alone. The 3000-character body checks that long text survives a round trip.
    TableImage() {
        AddTopic("Tips");
        AddArticle("b", "Tip 2", "second tip");
        AddArticle("a", "Tip 1", std::string(3000, 't'));
        AddTopic("News");
        AddArticle("a", "News 1", "first news");
    }

    // Saves both tables as the program does, articles first.
    void Save(TBytesStream& main, TBytesStream& index) {
        articles.WriteImage(main);
        topics.WriteImage(index);
    }

    // Loads both tables as the program does, topics first, then moves the
    // topics table to its first record.
    void Load(TBytesStream& main, TBytesStream& index) {
        topics.ReadImage(index);
        articles.ReadImage(main);
        // Without this move the articles would show all three records, because loading leaves the
        // detail without a range.
        topics.First();
    }
};

TEST_F(TableImage, WriteThenReadRestoresRecordsOrderAndBodies) {
    TBytesStream main, index;
    Save(main, index);
    topics.ClearRecords();
    articles.ClearRecords();
    Load(main, index);
    EXPECT_EQ(topics.RecordCount(), 2);
    EXPECT_EQ(Category(), "News");
    EXPECT_EQ(Titles(), std::vector<std::string>{"News 1"});
    EXPECT_EQ(Body(), "first news");
    GoToTopic("Tips");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Tip 1", "Tip 2"}));
    articles.First();
    EXPECT_EQ(Body(), std::string(3000, 't'));
    articles.Next();
    EXPECT_EQ(Body(), "second tip");
}

TEST_F(TableImage, ImagesComeInWholeStepsAndAppendAtThePosition) {
    TBytesStream stream;
    articles.WriteImage(stream);
    const std::int64_t first = stream.Size();
    // Zero would also pass the remainder check below, so an image that wrote nothing has to be
    // ruled out first.
    EXPECT_GT(first, 0);
    EXPECT_EQ(first % kImageStep, 0);
    topics.WriteImage(stream);
    EXPECT_GT(stream.Size(), first);
    EXPECT_EQ(stream.Size() % kImageStep, 0) << "the second image comes after the first";
}

TEST_F(TableImage, ReadingAnEmptyStreamEmptiesTheTable) {
    TBytesStream empty;
    articles.ReadImage(empty);
    // Detaching the master makes the count cover the whole table, not just the articles of the
    // current topic.
    articles.SetMasterSource(nullptr);
    EXPECT_EQ(articles.RecordCount(), 0);
    articles.Append();
    articles.FieldByName("Category").SetAsString("News");
    articles.Post();
    EXPECT_EQ(articles.FieldByName("ID").AsInteger(), 1) << "numbering starts again";
}

TEST_F(TableImage, AnEmptyTablesImageIsAccepted) {
    TBytesStream image;
    articles.ClearRecords();
    articles.WriteImage(image);
    // Added after the image was written, so the count reaches 0 only if reading really replaces
    // the records.
    AddArticle("x", "x");
    articles.ReadImage(image);
    articles.SetMasterSource(nullptr);
    EXPECT_EQ(articles.RecordCount(), 0);
}

TEST_F(TableImage, ReadIgnoresTheStreamPosition) {
    TBytesStream image;
    topics.WriteImage(image);
    topics.ClearRecords();
    // At the end of the stream, a read from the current position would find no bytes.
    image.Seek(0, TSeekOrigin::soEnd);
    topics.ReadImage(image);
    EXPECT_EQ(topics.RecordCount(), 2);
}

TEST_F(TableImage, APendingEditIsPostedBeforeTheImageIsWritten) {
    // The edit is deliberately left without a Post; WriteImage has to do it, or Mail would be
    // missing after the reload.
    topics.Edit();
    topics.FieldByName("Category").SetAsString("Mail");
    TBytesStream image;
    topics.WriteImage(image);
    EXPECT_EQ(topics.State(), TDataSetState::dsBrowse);
    topics.ClearRecords();
    topics.ReadImage(image);
    GoToTopic("Mail");
}

TEST_F(TableImage, TheDetailHasNoRangeAfterALoadUntilTheMasterMoves) {
    TBytesStream main;
    articles.WriteImage(main);
    articles.ReadImage(main);
    EXPECT_EQ(articles.RecordCount(), 3);
    topics.First();
    // The first topic is News, which has one article, so the count drops from 3 to 1.
    EXPECT_EQ(articles.RecordCount(), 1);
}

TEST_F(TableImage, ADamagedImageIsRefusedAndTheTableKeepsItsRecords) {
    TBytesStream image;
    topics.WriteImage(image);
    // 100 bytes is less than one step, so the image is cut short.
    image.Bytes.resize(100);
    ExpectEngineError([&] { topics.ReadImage(image); }, engine::kInvalidMemoryLength);
    EXPECT_EQ(topics.RecordCount(), 2);
    EXPECT_EQ(Category(), "News");
}

// A stream that fails when read, as a short read of a caller's stream does.
class TFailingStream : public TBytesStream {
public:
    using TBytesStream::TBytesStream;
    // Returns 0 bytes read although the stream holds a complete image, so the failure comes during
    // the copy and not from a wrong size.
    std::int32_t Read(void*, std::int32_t) override { return 0; }
};

TEST_F(TableImage, AFailedCopyLeavesTheTableAsItWas) {
    TBytesStream image;
    topics.WriteImage(image);
    TFailingStream failing(image.Bytes);
    ExpectDatabaseError([&] { topics.ReadImage(failing); }, "Stream read error");
    EXPECT_EQ(topics.RecordCount(), 2) << "half an image neither replaces nor empties the table";
    TBytesStream again;
    topics.WriteImage(again);
    topics.ReadImage(again);
    EXPECT_EQ(topics.RecordCount(), 2) << "the image and its locks were released";
}

TEST_F(TableImage, ImagesOfAClosedTableAreRefused) {
    topics.Close();
    TBytesStream image;
    ExpectDatabaseError([&] { topics.WriteImage(image); },
                        "Cannot perform this operation on a closed dataset");
    ExpectDatabaseError([&] { topics.ReadImage(image); },
                        "Cannot perform this operation on a closed dataset");
    // The refusal must come before any byte reaches the caller's stream.
    EXPECT_EQ(image.Size(), 0);
}

TEST_F(TableImage, ClearRecordsEmptiesAClosedTableToo) {
    articles.Close();
    articles.ClearRecords();
    articles.Open();
    articles.SetMasterSource(nullptr);
    EXPECT_EQ(articles.RecordCount(), 0);
}

TEST_F(TableImage, ClearRecordsRaisesNoScrollEvents) {
    // Tracing starts after the fixture has added its records, so the trace can hold only events
    // from ClearRecords.
    TraceEvents(topics, trace);
    topics.ClearRecords();
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(topics.IsEmpty());
    EXPECT_TRUE(topics.Eof());
}

}  // namespace
}  // namespace qm::table::testing
