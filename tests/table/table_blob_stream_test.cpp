/*
 * Exercises streams over the articles' "Item" blob field. Written bytes belong to the record being
 * edited: a post stores them and a cancel drops them. The tests cover positions and short reads,
 * the difference between the write modes, the refusals when a stream is created, and the moment a
 * change is announced.
 */
#include <gtest/gtest.h>

#include "table/dataset_fixture.h"
#include "table/document_tables.h"

namespace qm::table::testing {
namespace {

class TableBlobStream : public DocumentTables {
protected:
    // Adds a topic but no article, which the test without a record depends on.
    TableBlobStream() { AddTopic("News"); }

    TBlobField& Item() { return static_cast<TBlobField&>(articles.FieldByName("Item")); }

    std::string ReadAt(TStream& stream, std::int64_t position, std::int32_t count) {
        std::string bytes(std::size_t(count), '\0');
        stream.Seek(position, TSeekOrigin::soBeginning);
        // Cut to the count that was delivered, so a short read shows as a shorter string.
        bytes.resize(std::size_t(stream.Read(bytes.data(), count)));
        return bytes;
    }
};

TEST_F(TableBlobStream, WithoutARecordTheStreamIsInert) {
    auto stream = Item().CreateStream(TBlobStreamMode::bmRead);
    char byte = 'x';
    EXPECT_EQ(stream->Size(), 0);
    EXPECT_EQ(stream->Read(&byte, 1), 0);
    EXPECT_EQ(stream->Write(&byte, 1), 0);
    EXPECT_TRUE(Item().IsNull());
}

TEST_F(TableBlobStream, BodyWrittenOnInsertIsReadBackAfterThePost) {
    AddArticle("s", "t", std::string(2000, 'b'));
    EXPECT_EQ(Body(), std::string(2000, 'b'));
    EXPECT_FALSE(Item().IsNull());
}

TEST_F(TableBlobStream, ReadingPastTheEndDeliversWhatIsThere) {
    AddArticle("s", "t", "0123456789");
    auto stream = Item().CreateStream(TBlobStreamMode::bmRead);
    EXPECT_EQ(ReadAt(*stream, 6, 8), "6789");
    EXPECT_EQ(stream->Position(), 10);
    EXPECT_EQ(ReadAt(*stream, 12, 4), "");
    // Three before the end of 10 bytes is 7, and one further on is 8.
    EXPECT_EQ(stream->Seek(-3, TSeekOrigin::soEnd), 7);
    EXPECT_EQ(stream->Seek(1, TSeekOrigin::soCurrent), 8);
}

TEST_F(TableBlobStream, WriteModeTruncatesAndReadWriteModeOverwrites) {
    AddArticle("s", "t", "0123456789");
    articles.Edit();
    // The temporary stream is destroyed at the end of the statement, so the write is complete
    // before the body is read.
    Item().CreateStream(TBlobStreamMode::bmReadWrite)->Write("ab", 2);
    EXPECT_EQ(Body(), "ab23456789");
    EXPECT_EQ(Item().CreateStream(TBlobStreamMode::bmWrite)->Size(), 0) << "emptied at once";
    EXPECT_TRUE(articles.Modified());
    articles.Post();
    EXPECT_EQ(Body(), "");
}

TEST_F(TableBlobStream, CancelDropsTheChangedBody) {
    AddArticle("s", "t", "kept");
    articles.Edit();
    Item().CreateStream(TBlobStreamMode::bmWrite)->Write("lost", 4);
    articles.Cancel();
    EXPECT_EQ(Body(), "kept");
    // A second edit must start from the stored body and not from what the cancelled one left
    // behind.
    articles.Edit();
    EXPECT_EQ(Body(), "kept");
}

// Both refusals come on creating the stream, before a byte is written: first for the dataset's
// state, then for a read-only field in a dataset that is being edited.
TEST_F(TableBlobStream, WritingOutsideAnEditIsRefused) {
    AddArticle("s", "t", "kept");
    ExpectDatabaseError([&] { Item().CreateStream(TBlobStreamMode::bmWrite); },
                        "Dataset not in edit or insert mode");
    Item().SetReadOnly(true);
    articles.Edit();
    ExpectDatabaseError([&] { Item().CreateStream(TBlobStreamMode::bmReadWrite); },
                        "Field 'Item' cannot be modified");
}

TEST_F(TableBlobStream, AStreamThatWroteAnnouncesTheChangeWhenDestroyed) {
    std::vector<TField*> changed;
    dataMain.OnDataChange = [&](TDataSource&, TField* field) { changed.push_back(field); };
    articles.Append();
    {
        auto stream = Item().CreateStream(TBlobStreamMode::bmWrite);
        // Drops the notifications raised by the append and by creating the stream, so that only
        // those from the write and the destruction count.
        changed.clear();
        stream->Write("x", 1);
        EXPECT_TRUE(changed.empty());
    }
    EXPECT_EQ(changed, std::vector<TField*>{&Item()});
    EXPECT_TRUE(Item().Modified());
}

}  // namespace
}  // namespace qm::table::testing
