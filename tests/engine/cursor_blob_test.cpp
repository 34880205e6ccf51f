/*
 * Works on blob values through a cursor and record images. Opening a blob puts a negative handle
 * into the image's slot in place of the stored first block; reads, writes and truncation then act
 * on the open value. Inserting or updating the record stores the value and puts its block
 * reference and stamp into the slot, while closing puts the old reference back. The tests follow
 * the slot through these steps and check which chains end up free.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "engine/blob_slot.h"
#include "engine/engine_error_codes.h"

namespace qm::engine {
namespace {

using testing::Article;
using testing::CursorFixture;
using testing::kItemField;

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

class CursorBlob : public CursorFixture {
protected:
    // Inserts an article whose body is `body`, written through a blob
    // opened on the new record's image.
    Article InsertWithBody(const Article& article, const std::string& body) {
        std::vector<std::uint8_t> image = ImageOf(article);
        // The checks here do not stop the test, because the stopping kind can only be used in
        // functions that return nothing.
        EXPECT_EQ(cursor_->OpenBlob(kItemField, image, TBlobOpenMode::Write), 0);
        EXPECT_EQ(cursor_->WriteBlob(kItemField, image, 0, Bytes(body)), 0);
        cursor_->InsertNewRecord(image, true);
        return ArticleOf(image);
    }

    // Reads the record the cursor stands on. Tests call this right after an insert and rely on the
    // cursor being on the new record.
    std::vector<std::uint8_t> CurrentImage() {
        std::vector<std::uint8_t> image = NewImage();
        EXPECT_EQ(cursor_->ReadCurrent(image, false), 0);
        return image;
    }

    BlobSlot SlotOf(std::span<const std::uint8_t> image) const {
        return ReadBlobSlot(Field(kItemField), image);
    }

    // The first byte of the field tells whether it has a value: 1 when it does, 0 when it is null.
    std::uint8_t PresenceOf(std::span<const std::uint8_t> image) const {
        return image[Field(kItemField).Offset];
    }
};

TEST_F(CursorBlob, BodyWrittenBeforeTheInsertIsReadBack) {
    const std::string body(1000, 'x');
    InsertWithBody({"a", "s", "t"}, body);
    const std::vector<std::uint8_t> image = CurrentImage();
    EXPECT_EQ(SlotOf(image).FirstBlock, 512) << "the first block of the blob file";
    EXPECT_EQ(SlotOf(image).Stamp, 1);
    EXPECT_EQ(PresenceOf(image), 1);
    EXPECT_EQ(BodyOf(image), body);
}

// The value has 10 bytes. Asking for 8 from position 6 delivers the 4 that remain along with the
// end code, and starting at 12, past the end, delivers none.
TEST_F(CursorBlob, ReadingPastTheEndDeliversTheRest) {
    InsertWithBody({"a", "s", "t"}, "0123456789");
    std::vector<std::uint8_t> image = CurrentImage();
    ASSERT_EQ(cursor_->OpenBlob(kItemField, image, TBlobOpenMode::Read), 0);
    EXPECT_LT(SlotOf(image).FirstBlock, 0) << "an open value's slot holds its handle";
    std::vector<std::uint8_t> out(8, 0);
    std::int64_t delivered = 0;
    EXPECT_EQ(cursor_->ReadBlob(kItemField, image, 6, 8, out.data(), delivered), kEndOfBlob);
    EXPECT_EQ(delivered, 4);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "6789");
    EXPECT_EQ(cursor_->ReadBlob(kItemField, image, 12, 1, out.data(), delivered), kEndOfBlob);
    EXPECT_EQ(delivered, 0);
    ASSERT_EQ(cursor_->CloseBlob(kItemField, image), 0);
    EXPECT_EQ(SlotOf(image).FirstBlock, 512) << "closing gives the stored reference back";
}

// The chain's first block is used again, so the reference stays 512. The new stamp, 2 instead of
// 1, is what shows that the contents changed.
TEST_F(CursorBlob, UpdateRewritesTheChainInPlaceUnderANewStamp) {
    InsertWithBody({"a", "s", "t"}, std::string(1200, 'a'));
    std::vector<std::uint8_t> image = CurrentImage();
    ASSERT_EQ(cursor_->OpenBlob(kItemField, image, TBlobOpenMode::Write), 0);
    // Truncating first makes the value end after the five new bytes and leaves the later blocks of
    // the chain to be freed.
    ASSERT_EQ(cursor_->TruncateBlob(kItemField, image, 0), 0);
    ASSERT_EQ(cursor_->WriteBlob(kItemField, image, 0, Bytes("short")), 0);
    cursor_->UpdateCurrentRecord(image, true, true);
    EXPECT_EQ(SlotOf(image).FirstBlock, 512);
    EXPECT_EQ(SlotOf(image).Stamp, 2);
    EXPECT_EQ(BodyOf(CurrentImage()), "short");
    EXPECT_NE(cursor_->Table().BlobFile().Header().FreeHead, 0) << "the rest of the chain is free";
}

// Storing an empty value needs no chain, so the first block becomes 0 and block 512 heads the free
// chain. Because nothing is written to blocks, the table's stamp counter stays at 1.
TEST_F(CursorBlob, EmptiedValueFreesItsChainAndKeepsItsStamp) {
    InsertWithBody({"a", "s", "t"}, "body");
    std::vector<std::uint8_t> image = CurrentImage();
    ASSERT_EQ(cursor_->OpenBlob(kItemField, image, TBlobOpenMode::Write), 0);
    ASSERT_EQ(cursor_->TruncateBlob(kItemField, image, 0), 0);
    EXPECT_EQ(PresenceOf(image), 0) << "an empty pending value is null";
    cursor_->UpdateCurrentRecord(image, true, true);
    const std::vector<std::uint8_t> stored = CurrentImage();
    EXPECT_EQ(SlotOf(stored).FirstBlock, 0);
    EXPECT_EQ(SlotOf(stored).Stamp, 1);
    EXPECT_EQ(PresenceOf(stored), 0);
    EXPECT_EQ(cursor_->Table().BlobFile().Header().FreeHead, 512);
    EXPECT_EQ(cursor_->Table().DataFile().Header().BlobStamp, 1) << "no stamp was taken";
}

TEST_F(CursorBlob, RemovingARecordFreesItsChainAndKeepsTheSlotMarks) {
    InsertWithBody({"a", "s", "t"}, "body");
    const std::vector<std::uint8_t> image = CurrentImage();
    cursor_->RemoveCurrentRecord(image);
    EXPECT_EQ(cursor_->Table().BlobFile().Header().FreeHead, 512);
    TDataFile& data = cursor_->Table().DataFile();
    // The removed record is fetched by its number from the data file, as the cursor no longer
    // stands on it. Only the block reference has been cleared; stamp and presence byte are still
    // there.
    TRecord* slot = data.FetchRecord(nullptr, 1, FetchDirection::Forward, false, false).Record;
    EXPECT_EQ(SlotOf(slot->Image()).FirstBlock, 0);
    EXPECT_EQ(SlotOf(slot->Image()).Stamp, 1);
    EXPECT_EQ(PresenceOf(slot->Image()), 1);
    // The fetched record has to be handed back to the data file after use.
    data.ReleaseRecord(*slot);
}

// An image copied from a record refers to the same chain. With the blob open, the insert writes
// the value to new blocks; if both records shared block 512, removing one would free the other's
// text.
TEST_F(CursorBlob, ACopiedImageGetsAChainOfItsOwn) {
    InsertWithBody({"a", "s", "original"}, "shared text");
    std::vector<std::uint8_t> copy = CurrentImage();
    ASSERT_EQ(cursor_->OpenBlob(kItemField, copy, TBlobOpenMode::Read), 0);
    WriteFieldValue(Field(testing::kTitleField), copy, std::string("copy"));
    cursor_->InsertNewRecord(copy, true);
    EXPECT_NE(SlotOf(copy).FirstBlock, 512);
    cursor_->GoBeforeFirst();
    std::vector<std::uint8_t> original = NewImage();
    ASSERT_EQ(cursor_->ReadNext(original), 0);
    ASSERT_EQ(ArticleOf(original).Title, "copy");
    cursor_->RemoveCurrentRecord(original);
    // The cursor has moved on to the original after the removal, so this reads the surviving
    // record.
    EXPECT_EQ(BodyOf(CurrentImage()), "shared text") << "the original's chain survives";
}

TEST_F(CursorBlob, RefusesWhatIsNoOpenBlob) {
    InsertWithBody({"a", "s", "t"}, "body");
    std::vector<std::uint8_t> image = CurrentImage();
    EXPECT_EQ(cursor_->OpenBlob(testing::kTitleField, image, TBlobOpenMode::Read),
              kInvalidBlobField);
    EXPECT_EQ(cursor_->CloseBlob(kItemField, image), kInvalidBlobHandle);
    std::int64_t size = 0;
    EXPECT_EQ(cursor_->BlobSize(kItemField, image, size), kInvalidBlobHandle);
    // A negative reference looks like the handle of an open value, but no value is open under -77.
    // Opening reports a bad offset, and the update refuses to store the record.
    WriteBlobSlot(Field(kItemField), image, BlobSlot{-77, 0}, 1);
    EXPECT_EQ(cursor_->OpenBlob(kItemField, image, TBlobOpenMode::Read), kInvalidBlobOffset);
    EXPECT_EQ(testing::RaisedCode([&] { cursor_->UpdateCurrentRecord(image, true, false); }),
              kInvalidBlobHandle);
}

// The limit counts open values, and each image keeps its own handle in its slot. None of these
// records is ever inserted. Closing one value is enough to make room for the refused one.
TEST_F(CursorBlob, KeepsAtMostSixtyFourOpen) {
    std::vector<std::vector<std::uint8_t>> images(65, ImageOf({"a", "s", "t"}));
    for (std::size_t i = 0; i < 64; ++i)
        ASSERT_EQ(cursor_->OpenBlob(kItemField, images[i], TBlobOpenMode::Write), 0);
    EXPECT_EQ(cursor_->OpenBlob(kItemField, images[64], TBlobOpenMode::Write), kTooManyBlobs);
    ASSERT_EQ(cursor_->CloseBlob(kItemField, images[3]), 0);
    EXPECT_EQ(cursor_->OpenBlob(kItemField, images[64], TBlobOpenMode::Write), 0);
}

}  // namespace
}  // namespace qm::engine
