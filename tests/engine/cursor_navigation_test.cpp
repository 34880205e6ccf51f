/*
 * Checks where a cursor stands and what its reads return on a table of a few records. AddSamples
 * inserts five articles and keeps them, with their IDs, in inserted_, sorted as the index sorts
 * them; many expectations come from there, directly or through OfCategory. In that order a fresh
 * table holds a/s1/t1, a/s1/t2, b/s1/t1, b/s2/t1 and c/s/t, with the IDs 4, 2, 3, 1 and 5.
 * Position 1 is the first record the range admits. A move past either end leaves the cursor in a
 * crack, from which the next step inward reads the record at that edge.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "engine/engine_error_codes.h"

namespace qm::engine {
namespace {

using testing::Article;
using testing::CursorFixture;
using testing::kTitleField;
using testing::RaisedCode;

class CursorNavigation : public CursorFixture {
protected:
    // Articles of two categories, inserted out of order.
    void AddSamples() {
        for (const Article& article : std::vector<Article>{{"b", "s2", "t1"},
                                                           {"a", "s1", "t2"},
                                                           {"b", "s1", "t1"},
                                                           {"a", "s1", "t1"},
                                                           {"c", "s", "t"}}) {
            inserted_.push_back(Insert(article));
        }
        std::sort(inserted_.begin(), inserted_.end());
    }

    // Keeps the order of inserted_, so front() and back() are the first and last record of a range
    // on the category. Both need a category with at least one sample.
    std::vector<Article> OfCategory(const std::string& category) const {
        std::vector<Article> found;
        std::copy_if(inserted_.begin(), inserted_.end(), std::back_inserter(found),
                     [&](const Article& a) { return a.Category == category; });
        return found;
    }

    std::vector<Article> inserted_;
};

TEST_F(CursorNavigation, EmptyTableHasNoRecordToRead) {
    // Filled with 0xAB so that the comparison with a zero image shows that the failed read cleared
    // it.
    std::vector<std::uint8_t> image(cursor_->RecordSize(), 0xAB);
    cursor_->GoBeforeFirst();
    EXPECT_EQ(cursor_->ReadNext(image), kEndOfFile);
    EXPECT_EQ(image, NewImage()) << "the buffer is zeroed";
    EXPECT_EQ(cursor_->ReadPrior(image), kBeginOfFile);
    // The code differs from the kBeginOfFile and kEndOfFile that a cursor in a crack gives when
    // the table has records.
    EXPECT_EQ(cursor_->ReadCurrent(image, false), kNoCurrentRecord);
    EXPECT_EQ(cursor_->CountRecords(), 0);
    EXPECT_EQ(cursor_->RecordPosition(), 0);
    EXPECT_EQ(cursor_->GoToPosition(1, image), kEndOfFile);
}

TEST_F(CursorNavigation, ReadsForwardAndBackInIndexOrder) {
    AddSamples();
    EXPECT_EQ(ReadAll(), inserted_);
    std::vector<Article> backwards;
    std::vector<std::uint8_t> image = NewImage();
    cursor_->GoAfterLast();
    EXPECT_EQ(cursor_->ReadCurrent(image, false), kEndOfFile);
    while (cursor_->ReadPrior(image) == 0)
        backwards.push_back(ArticleOf(image));
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, inserted_);
    EXPECT_EQ(cursor_->ReadCurrent(image, false), kBeginOfFile);
    EXPECT_EQ(cursor_->ReadNext(image), 0);
    EXPECT_EQ(ArticleOf(image), inserted_.front()) << "from before the first, next is the first";
}

// The two articles have equal category, source and title, so the ID, which grows with the second
// insert, decides.
TEST_F(CursorNavigation, EqualKeysKeepInsertionOrder) {
    const Article first = Insert({"a", "same", "same"});
    const Article second = Insert({"a", "same", "same"});
    EXPECT_EQ(ReadAll(), (std::vector<Article>{first, second}));
    EXPECT_LT(first.Id, second.Id);
}

TEST_F(CursorNavigation, PositionsCountFromTheRangeStart) {
    AddSamples();
    ApplyCategoryRange("b");
    EXPECT_EQ(cursor_->CountRecords(), 2);
    EXPECT_EQ(ReadAll(), OfCategory("b"));
    std::vector<std::uint8_t> image = NewImage();
    ASSERT_EQ(cursor_->GoToPosition(1, image), 0);
    EXPECT_EQ(ArticleOf(image), OfCategory("b").front());
    EXPECT_EQ(cursor_->RecordPosition(), 1) << "first of the range, third of the index";
    ASSERT_EQ(cursor_->GoToPosition(2, image), 0);
    EXPECT_EQ(cursor_->RecordPosition(), 2);
    // Only two records are in the range, so position 3 ends after the last of them and the next
    // ReadPrior gives the second. Position 0 likewise ends before the first.
    EXPECT_EQ(cursor_->GoToPosition(3, image), kEndOfFile);
    EXPECT_EQ(cursor_->ReadPrior(image), 0);
    EXPECT_EQ(ArticleOf(image), OfCategory("b").back());
    EXPECT_EQ(cursor_->GoToPosition(0, image), kBeginOfFile);
    EXPECT_EQ(cursor_->ReadNext(image), 0);
    EXPECT_EQ(ArticleOf(image), OfCategory("b").front());
}

// A cursor in a crack stays there while records come in at its edge of the
// range, and its next step in reads the record now at that edge.
TEST_F(CursorNavigation, CracksSurviveInsertsAtTheirEdge) {
    struct Crack {
        const char* Name;
        bool BeforeFirst;
        Article Added;
    };
    for (const Crack& crack : {Crack{"before the first", true, {"a", "a", "a"}},
                               Crack{"after the last", false, {"z", "z", "z"}}}) {
        SCOPED_TRACE(crack.Name);
        cursor_->EraseAllRecords();
        inserted_.clear();
        AddSamples();
        if (crack.BeforeFirst)
            cursor_->GoBeforeFirst();
        else
            cursor_->GoAfterLast();
        // Inserted without repositioning, so the cursor stays in its crack. a/a/a sorts before all
        // samples and z/z/z after them, which puts the new record at the edge where the cursor
        // waits, at position 1 or 6.
        const Article added = Insert(crack.Added, false);
        EXPECT_EQ(cursor_->BeforeFirst(), crack.BeforeFirst);
        EXPECT_EQ(cursor_->AfterLast(), !crack.BeforeFirst);
        std::vector<std::uint8_t> image = NewImage();
        EXPECT_EQ(cursor_->ReadCurrent(image, false),
                  crack.BeforeFirst ? kBeginOfFile : kEndOfFile);
        EXPECT_EQ(image, NewImage()) << "a crack reads as zeros";
        const int outward =
            crack.BeforeFirst ? cursor_->ReadPrior(image) : cursor_->ReadNext(image);
        EXPECT_EQ(outward, crack.BeforeFirst ? kBeginOfFile : kEndOfFile);
        ASSERT_EQ(crack.BeforeFirst ? cursor_->ReadNext(image) : cursor_->ReadPrior(image), 0);
        EXPECT_EQ(ArticleOf(image), added);
        EXPECT_EQ(cursor_->RecordPosition(), crack.BeforeFirst ? 1 : 6);
    }
}

TEST_F(CursorNavigation, RangeOnACategoryWithoutArticlesIsEmpty) {
    AddSamples();
    // bb sorts between the samples' b and c and equals neither, so a bound on the whole field
    // admits no record. The cursor then answers as on an empty table.
    ApplyCategoryRange("bb");
    EXPECT_EQ(cursor_->CountRecords(), 0);
    std::vector<std::uint8_t> image = NewImage();
    cursor_->GoBeforeFirst();
    EXPECT_EQ(cursor_->ReadNext(image), kEndOfFile);
    EXPECT_EQ(cursor_->ReadCurrent(image, false), kNoCurrentRecord);
}

TEST_F(CursorNavigation, ClearingTheRangeKeepsTheCurrentRecord) {
    AddSamples();
    ApplyCategoryRange("b");
    std::vector<std::uint8_t> image = NewImage();
    ASSERT_EQ(cursor_->GoToPosition(2, image), 0);
    cursor_->ClearKeyRange();
    EXPECT_EQ(cursor_->CountRecords(), 5);
    // Second of the range is fourth of the index, because the two articles of category a come
    // first.
    EXPECT_EQ(Current(), OfCategory("b").back());
    EXPECT_EQ(cursor_->RecordPosition(), 4);
}

TEST_F(CursorNavigation, ApplyingARangeMovesIntoIt) {
    AddSamples();
    std::vector<std::uint8_t> image = NewImage();
    // Position 1 without a range is a/s1/t1, below category b; position 5, used further down, is
    // c/s/t, above it. The range has to be cleared before that move, or position 5 would lie
    // beyond its two records.
    ASSERT_EQ(cursor_->GoToPosition(1, image), 0);
    ApplyCategoryRange("b");
    EXPECT_EQ(Current(), OfCategory("b").front()) << "a record below the range goes to its first";
    ASSERT_EQ(cursor_->GoToPosition(1, image), 0);
    cursor_->ClearKeyRange();
    ASSERT_EQ(cursor_->GoToPosition(5, image), 0);
    ApplyCategoryRange("b");
    EXPECT_EQ(Current(), OfCategory("b").back()) << "one above it goes to its last";
}

TEST_F(CursorNavigation, ChoosingAnIndexFindsTheCurrentRecordInItsOrder) {
    AddSamples();
    std::vector<std::uint8_t> image = NewImage();
    ASSERT_EQ(cursor_->GoToPosition(2, image), 0);
    const Article current = ArticleOf(image);
    cursor_->SelectIndexByName("");
    EXPECT_EQ(cursor_->CurrentIndex(), 0);
    EXPECT_EQ(Current(), current);
    // Position 2 of the index is a/s1/t2, inserted second. As the IDs run from 1 without gaps, its
    // ID is also its position in the primary index.
    EXPECT_EQ(cursor_->RecordPosition(), current.Id) << "the primary index orders by ID";
    // The name is found whatever its case: the index was defined in small letters.
    cursor_->SelectIndexByName("INDEX");
    EXPECT_EQ(cursor_->CurrentIndex(), 1);
    EXPECT_EQ(RaisedCode([&] { cursor_->SelectIndexByName("missing"); }), kInvalidIndexName);
}

TEST_F(CursorNavigation, BookmarksFindTheirRecordAgain) {
    AddSamples();
    std::vector<std::uint8_t> image = NewImage();
    ASSERT_EQ(cursor_->GoToPosition(3, image), 0);
    const std::vector<std::uint8_t> third = cursor_->CurrentBookmark();
    EXPECT_EQ(third.size(), cursor_->BookmarkSize());
    ASSERT_EQ(cursor_->GoToPosition(4, image), 0);
    const std::vector<std::uint8_t> fourth = cursor_->CurrentBookmark();
    EXPECT_LT(cursor_->CompareBookmarkKeys(third, fourth), 0);
    EXPECT_EQ(cursor_->CompareBookmarkKeys(fourth, fourth), 0);
    EXPECT_TRUE(cursor_->SeekBookmark(third, true));
    EXPECT_EQ(cursor_->RecordPosition(), 3);

    // The seek above put the cursor back on the third record, so this removes the one that `third`
    // marks. Of the two seeks that follow, only the one with false may settle for the next key.
    cursor_->RemoveCurrentRecord(NewImage());
    EXPECT_FALSE(cursor_->SeekBookmark(third, true)) << "the record is gone";
    EXPECT_TRUE(cursor_->SeekBookmark(third, false));
    EXPECT_EQ(cursor_->CurrentBookmark(), fourth) << "the following record";
}

TEST_F(CursorNavigation, SeekKeyFindsLeadingFieldsAndPartialStrings) {
    AddSamples();
    std::vector<std::uint8_t> image = NewImage();
    WriteFieldValue(Field(testing::kCategoryField), image, std::string("b"));
    WriteFieldValue(Field(testing::kSourceField), image, std::string("s2"));
    // Two whole fields, b and s2, lead to b/s2/t1. The next call compares one field, so the s2
    // still in the image no longer counts and the first b is found.
    EXPECT_TRUE(cursor_->SeekKey({image, false}, 2, 0, false));
    EXPECT_EQ(Current(), OfCategory("b").back());
    EXPECT_TRUE(cursor_->SeekKey({image, false}, 1, 0, false));
    EXPECT_EQ(Current(), OfCategory("b").front());

    WriteFieldValue(Field(testing::kCategoryField), image, std::string("bz"));
    EXPECT_FALSE(cursor_->SeekKey({image, false}, 1, 0, true));
    EXPECT_EQ(Current(), OfCategory("c").front()) << "nearest: the next key";
    // No whole field and one character: of bz only the b counts, so the first b matches.
    EXPECT_TRUE(cursor_->SeekKey({image, false}, 0, 1, true)) << "a one-character prefix";
    EXPECT_EQ(Current(), OfCategory("b").front());
}

TEST_F(CursorNavigation, RecordNumberOrderWalksActiveSlots) {
    AddSamples();
    std::vector<std::uint8_t> image = NewImage();
    cursor_->SelectIndexByName("");
    // In the primary index position 4 is the article with ID 4, which also lies in slot 4.
    ASSERT_EQ(cursor_->GoToPosition(4, image), 0);
    cursor_->RemoveCurrentRecord(image);
    cursor_->SelectIndex(TDataCursor::kRecordNumberOrder);
    EXPECT_EQ(cursor_->BookmarkSize(), 4u);
    EXPECT_EQ(cursor_->CountRecords(), 4);
    std::vector<std::int32_t> ids;
    for (const Article& article : ReadAll())
        ids.push_back(article.Id);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3, 5})) << "slot 4 held the removed record";
    ASSERT_EQ(cursor_->GoToPosition(4, image), 0);
    // Positions count active slots, so slot 5 is fourth once slot 4 is free.
    EXPECT_EQ(ArticleOf(image).Id, 5);
    EXPECT_EQ(cursor_->RecordPosition(), 4);
    ApplyCategoryRange("a");
    // Category a has one article left, so a range in force would give 1.
    EXPECT_EQ(cursor_->CountRecords(), 4) << "ranges do not apply";
}

// A cursor keeps the record it stands on, and reads it from there; when the
// table's files are replaced (an image loaded, the table emptied), it finds
// its record again in what the files now hold.
TEST_F(CursorNavigation, ReadsTheRecordTheFilesHoldAfterTheyAreReplaced) {
    const Article kept = Insert({"a", "s", "before"});
    // Taken before the update, so it still holds the old title.
    const std::vector<std::uint8_t> image = TakeImage();

    std::vector<std::uint8_t> record = NewImage();
    ASSERT_EQ(cursor_->ReadCurrent(record, false), 0);
    WriteFieldValue(Field(kTitleField), record, std::string("after"));
    cursor_->UpdateCurrentRecord(record, false, false);
    ASSERT_EQ(Current()->Title, "after");

    // No RefreshPosition call follows here: the next read itself has to find the record in the
    // replaced files.
    PutImage(image);
    const std::optional<Article> loaded = Current();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Id, kept.Id);
    EXPECT_EQ(loaded->Title, "before") << "read from the loaded files";

    cursor_->Table().ClearTableFiles();
    EXPECT_FALSE(Current()) << "nothing left to stand on";
}

}  // namespace
}  // namespace qm::engine
