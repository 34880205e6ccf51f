/*
 * Drives a table cursor through inserts, updates, removals and a full erase, checking after each
 * where the cursor stands, what it counts and whether the indexes are still sound. The tests share
 * the fixture's cursor_, and the order of calls matters: a record must be current before it is
 * updated or removed, and its image is read first. Two parameterized suites remove a record and
 * look at what follows it, one by place and one by the first question asked afterwards. A third
 * sets the header's last ID by hand to see which number comes next. The remaining tests cover
 * refused changes, reused slots, clones and reopening.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "engine/engine_error_codes.h"
#include "engine/index_checker.h"

namespace qm::engine {
namespace {

using testing::Article;
using testing::CursorFixture;
using testing::RaisedCode;

class CursorEdit : public CursorFixture {};

// Only {a, s, t1} lies in the range at first. The new {a, r, t0} shares its category but sorts
// ahead of it on the later fields, so it takes position 1 and the count goes to 2.
TEST_F(CursorEdit, InsertIntoTheActiveRangeCountsAndPositionsOnTheNewRecord) {
    Insert({"a", "s", "t1"});
    Insert({"c", "s", "t1"});
    ApplyCategoryRange("a");
    ASSERT_EQ(cursor_->CountRecords(), 1);
    const Article added = Insert({"a", "r", "t0"});
    EXPECT_EQ(cursor_->CountRecords(), 2);
    EXPECT_EQ(Current(), added);
    EXPECT_EQ(cursor_->RecordPosition(), 1);
    // Category b falls between a and c in the index but outside the range, so the range's count
    // must stay at 2.
    Insert({"b", "s", "t"});
    EXPECT_EQ(cursor_->CountRecords(), 2) << "outside the range";
    ExpectSoundIndexes();
}

TEST_F(CursorEdit, InsertWithoutRepositioningKeepsThePosition) {
    const Article b = Insert({"b", "s", "t"});
    EXPECT_EQ(cursor_->RecordPosition(), 1);
    // Passing false leaves the cursor on b. A position is a place in index order, so b moves from
    // 1 to 2 although the cursor itself did not move.
    Insert({"a", "s", "t"}, false);
    EXPECT_EQ(Current(), b);
    EXPECT_EQ(cursor_->RecordPosition(), 2) << "the new record sorts before it";
}

struct RemovalCase {
    // Also the suffix of the test's name, so it must be unique within the suite and made of
    // letters, digits or underscores.
    const char* name;
    // Place of the record to remove, counted from 1 among the three inserted.
    std::int64_t position;
    // Place of the record the cursor should stand on, counted after the removal; empty when
    // nothing follows. It equals the removed place because the records behind it move up by one.
    std::optional<std::int64_t> following;
};

class CursorRemoval : public CursorEdit, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(CursorRemoval, LeavesTheCursorOnTheFollowingRecord) {
    std::vector<Article> articles = {Insert({"a", "s", "1"}), Insert({"a", "s", "2"}),
                                     Insert({"a", "s", "3"})};
    std::vector<std::uint8_t> image = NewImage();
    ASSERT_EQ(cursor_->GoToPosition(GetParam().position, image), 0);
    cursor_->RemoveCurrentRecord(image);
    // Positions count from 1 and the vector from 0. Removing position 2 erases element 1 and
    // leaves titles 1 and 3, so following place 2 reads element 1, title 3.
    articles.erase(articles.begin() + GetParam().position - 1);
    EXPECT_EQ(cursor_->CountRecords(), 2);
    if (GetParam().following) {
        EXPECT_EQ(Current(), articles[*GetParam().following - 1]);
        EXPECT_EQ(cursor_->RecordPosition(), *GetParam().following);
    } else {
        EXPECT_TRUE(cursor_->AfterLast());
        EXPECT_EQ(cursor_->ReadCurrent(image, false), kEndOfFile);
    }
    // Reading every record moves the cursor, so this comes after the checks of its place.
    EXPECT_EQ(ReadAll(), articles);
    ExpectSoundIndexes();
}

INSTANTIATE_TEST_SUITE_P(ByPlace, CursorRemoval,
                         ::testing::Values(RemovalCase{"First", 1, 1}, RemovalCase{"Middle", 2, 2},
                                           RemovalCase{"Last", 3, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// After a removal the cursor finds the following record only once
// something asks; each case asks first in its own way. On the primary
// index, over IDs 1, 2 and 3; a probe answers with an ID, 0 for none.
class CursorAfterRemoval;
struct AfterRemovalCase {
    const char* Name;
    std::int64_t Removed;
    // A plain function pointer, so a probe captures nothing and reaches the cursor only through
    // the fixture it is given.
    std::int32_t (*Probe)(CursorAfterRemoval& test);
    std::int32_t Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a parameter is printed as raw bytes.
void PrintTo(const AfterRemovalCase& c, std::ostream* out) {
    *out << c.Name;
}

// The probes are lambdas outside the class, so whatever they use must be public here.
class CursorAfterRemoval : public CursorEdit,
                           public ::testing::WithParamInterface<AfterRemovalCase> {
public:
    using CursorEdit::NewImage;
    std::int32_t IdOf(std::span<const std::uint8_t> image) const { return ArticleOf(image).Id; }
    // Turns a failed read into 0, the answer for no record. Numbering starts at 1, so 0 cannot be
    // mistaken for one of the IDs.
    std::int32_t Read(int code, std::span<const std::uint8_t> image) const {
        return code == 0 ? IdOf(image) : 0;
    }
    std::int32_t CurrentId() {
        const std::optional<Article> current = Current();
        return current ? current->Id : 0;
    }
    // A key is passed as a whole record image in which only the ID field is filled in.
    std::vector<std::uint8_t> KeyOfId(std::int32_t id) const {
        std::vector<std::uint8_t> image = NewImage();
        WriteFieldValue(Field(testing::kIdField), image, id);
        return image;
    }
    TDataCursor& Cursor() { return *cursor_; }
    // Bookmarks of IDs 1, 2 and 3, taken before the removal.
    std::vector<std::vector<std::uint8_t>> bookmarks_;
};

TEST_P(CursorAfterRemoval, FirstQuestionFindsTheFollowingRecord) {
    cursor_->SelectIndexByName("");
    // The numbers given are 1, 2 and 3 in order of insertion, so position n holds ID n and
    // bookmarks_[n - 1] is its bookmark.
    for (const char* title : {"1", "2", "3"})
        Insert({"a", "s", title});
    std::vector<std::uint8_t> image = NewImage();
    for (std::int64_t position = 1; position <= 3; ++position) {
        ASSERT_EQ(cursor_->GoToPosition(position, image), 0);
        bookmarks_.push_back(cursor_->CurrentBookmark());
    }
    // The loop above left the cursor on the third record, so it has to be placed again.
    ASSERT_EQ(cursor_->GoToPosition(GetParam().Removed, image), 0);
    cursor_->RemoveCurrentRecord(image);
    // The probe must be the first to ask the cursor anything after the removal. A check put in
    // between would find the following record itself, and the case would no longer test its own
    // question.
    EXPECT_EQ(GetParam().Probe(*this), GetParam().Expected);
    ExpectSoundIndexes();
}

INSTANTIATE_TEST_SUITE_P(
    ByQuestion, CursorAfterRemoval,
    ::testing::Values(
        AfterRemovalCase{"AfterLastOnceTheLastIsGone", 3,
                         [](CursorAfterRemoval& t) {
                             // Probes answer -1 when something went wrong on the way, which
                             // matches no expected value.
                             return t.Cursor().AfterLast() && !t.Cursor().BeforeFirst() ? 0 : -1;
                         },
                         0},
        AfterRemovalCase{
            "NotAfterLastWhileOneFollows", 2,
            [](CursorAfterRemoval& t) { return t.Cursor().AfterLast() ? -1 : t.CurrentId(); }, 3},
        AfterRemovalCase{"BookmarkIsTheFollowingRecords", 1,
                         [](CursorAfterRemoval& t) {
                             // With ID 1 gone the bookmark should equal bookmarks_[1], which gives
                             // 1 + 1 = 2. No match gives 0.
                             const auto bookmark = t.Cursor().CurrentBookmark();
                             for (std::size_t i = 0; i < t.bookmarks_.size(); ++i) {
                                 if (t.bookmarks_[i] == bookmark)
                                     return static_cast<std::int32_t>(i + 1);
                             }
                             return 0;
                         },
                         2},
        AfterRemovalCase{"FailedExactSeekStaysOnTheFollowing", 1,
                         [](CursorAfterRemoval& t) {
                             // No record has ID 7, so the seek must fail, and the cursor must
                             // still answer with ID 2.
                             const auto key = t.KeyOfId(7);
                             if (t.Cursor().SeekKey({key, false}, 1, 0, false))
                                 return -1;
                             return t.CurrentId();
                         },
                         2},
        AfterRemovalCase{"SeekStandsOnTheSoughtRecord", 1,
                         [](CursorAfterRemoval& t) {
                             const auto key = t.KeyOfId(3);
                             if (!t.Cursor().SeekKey({key, false}, 1, 0, false))
                                 return -1;
                             std::vector<std::uint8_t> image = t.NewImage();
                             // Stepping back from ID 3 gives 2. Had the seek left the cursor on
                             // the follower of the removed record, ID 2, nothing would lie before
                             // it and the answer would be 0.
                             return t.Read(t.Cursor().ReadPrior(image), image);
                         },
                         2},
        AfterRemovalCase{"StepForwardFromTheFollowing", 1,
                         [](CursorAfterRemoval& t) {
                             std::vector<std::uint8_t> image = t.NewImage();
                             // The cursor counts as standing on ID 2 already, so the next record
                             // is 3 and not 2.
                             return t.Read(t.Cursor().ReadNext(image), image);
                         },
                         3},
        AfterRemovalCase{"StepBackFromTheFollowing", 2,
                         [](CursorAfterRemoval& t) {
                             std::vector<std::uint8_t> image = t.NewImage();
                             return t.Read(t.Cursor().ReadPrior(image), image);
                         },
                         1},
        AfterRemovalCase{"CloneStandsOnTheFollowing", 2,
                         [](CursorAfterRemoval& t) {
                             const auto clone = t.Cursor().CloneCursor();
                             std::vector<std::uint8_t> image = t.NewImage();
                             // The clone is taken before the original has been asked anything, and
                             // must still stand on ID 3.
                             return t.Read(clone->ReadCurrent(image, false), image);
                         },
                         3},
        AfterRemovalCase{"AnotherCursorRemovesTheFollowingFirst", 1,
                         [](CursorAfterRemoval& t) {
                             const auto other = t.Cursor().CloneCursor();
                             std::vector<std::uint8_t> image = t.NewImage();
                             // Makes sure that the clone really stands on ID 2 before removing it;
                             // otherwise the final answer would prove nothing.
                             if (other->ReadCurrent(image, false) != 0 || t.IdOf(image) != 2)
                                 return -1;
                             other->RemoveCurrentRecord(image);
                             // The record that would have followed is gone too, so the cursor has
                             // to go on to ID 3.
                             return t.CurrentId();
                         },
                         3},
        AfterRemovalCase{"RemovingAgainTakesTheFollowing", 1,
                         [](CursorAfterRemoval& t) {
                             std::vector<std::uint8_t> image = t.NewImage();
                             // The second removal needs the image of the record now current, ID 2,
                             // which leaves ID 3.
                             if (t.Cursor().ReadCurrent(image, false) != 0)
                                 return -1;
                             t.Cursor().RemoveCurrentRecord(image);
                             return t.CurrentId();
                         },
                         3}),
    [](const auto& info) { return std::string(info.param.Name); });

// The next ID follows the header's last value, wrapping from 2147483647 to
// 1; a value some record holds already (the header lags behind, as a
// damaged file could have it, or the values wrapped) is passed over rather
// than failing this and every later insert on the primary key.
struct AutoIncCase {
    const char* Name;
    // Records inserted beforehand, which get the IDs from 1 up to this number.
    int Records;
    // Written into the header once those records are in place, so it may disagree with the IDs in
    // use.
    std::int32_t Last;
    std::int32_t Expected;
    // The last record is deleted first; its slot keeps its value.
    bool DeleteLast = false;
};

class CursorAutoInc : public CursorEdit, public ::testing::WithParamInterface<AutoIncCase> {};

TEST_P(CursorAutoInc, NextIdIsTheFirstFreeValueAfterTheLast) {
    for (int i = 0; i < GetParam().Records; ++i)
        Insert({"a", "s", std::to_string(i)});
    int records = GetParam().Records;
    if (GetParam().DeleteLast) {
        std::vector<std::uint8_t> image = NewImage();
        // The titles rise with the IDs, so the last position holds the highest ID. That holds only
        // while the titles have one digit.
        ASSERT_EQ(cursor_->GoToPosition(records, image), 0);
        cursor_->RemoveCurrentRecord(image);
        --records;
    }
    TDataFile& data = cursor_->Table().DataFile();
    data.SetLastAutoIncValue(GetParam().Last);
    // With IDs 1 and 2 taken and a last value of 1, 2 is passed over and 3 is given. From
    // 2147483647 the search wraps to 1, passes 1 and 2 and again gives 3. A deleted record's value
    // counts as taken: with 3 deleted and a last value of 2, the answer is 4.
    EXPECT_EQ(Insert({"b", "s", "new"}).Id, GetParam().Expected);
    EXPECT_EQ(Insert({"b", "s", "next"}).Id, GetParam().Expected + 1);
    // The header must have caught up with the second ID given, whatever value it was set to.
    EXPECT_EQ(data.Header().LastAutoIncValue, GetParam().Expected + 1);
    EXPECT_EQ(cursor_->CountRecords(), records + 2);
    ExpectSoundIndexes();
}

INSTANTIATE_TEST_SUITE_P(
    Headers, CursorAutoInc,
    ::testing::Values(AutoIncCase{"Following", 2, 2, 3}, AutoIncCase{"Ahead", 2, 10, 11},
                      AutoIncCase{"LaggingBehind", 2, 1, 3}, AutoIncCase{"Rewound", 3, 0, 4},
                      AutoIncCase{"WrapOnAnEmptyTable", 0, 2147483647, 1},
                      AutoIncCase{"WrapOntoTakenValues", 2, 2147483647, 3},
                      AutoIncCase{"PassingADeletedRecordsValue", 3, 2, 4, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CursorEdit, RefusedRecordChecksChangeNothing) {
    Insert({"a", "s", "1"});
    // Comparing the flushed files shows traces of the refused insert that a record count would
    // miss.
    const auto before = FlushedFiles();
    std::vector<std::uint8_t> image = ImageOf({"", "s", "no category"});
    EXPECT_EQ(RaisedCode([&] { cursor_->InsertNewRecord(image, true); }), kRequiredField);
    EXPECT_EQ(FlushedFiles(), before);
}

TEST_F(CursorEdit, UpdateMovesTheRecordInEveryIndex) {
    const Article a = Insert({"a", "s", "1"});
    Insert({"b", "s", "2"});
    std::vector<std::uint8_t> image = NewImage();
    ASSERT_EQ(cursor_->GoToPosition(1, image), 0);
    // Moving from category a to c takes the record past b, from position 1 to 2.
    WriteFieldValue(Field(testing::kCategoryField), image, std::string("c"));
    cursor_->UpdateCurrentRecord(image, true, true);
    EXPECT_EQ(ArticleOf(image).Id, a.Id) << "the ID never changes";
    EXPECT_EQ(Current()->Category, "c");
    EXPECT_EQ(cursor_->RecordPosition(), 2);
    cursor_->SelectIndexByName("");
    // The record still has ID 1, so it comes first by ID although its category now sorts last.
    EXPECT_EQ(ReadAll().front().Category, "c");
    ExpectSoundIndexes();
}

TEST_F(CursorEdit, UpdateNeedsACurrentRecord) {
    std::vector<std::uint8_t> image = ImageOf({"a", "s", "1"});
    // Tried twice: here on an empty table, and below with a record present but the cursor standing
    // before it.
    cursor_->GoBeforeFirst();
    EXPECT_EQ(RaisedCode([&] { cursor_->UpdateCurrentRecord(image, true, false); }),
              kNoCurrentRecord);
    Insert({"a", "s", "1"});
    cursor_->GoBeforeFirst();
    EXPECT_EQ(RaisedCode([&] { cursor_->RemoveCurrentRecord(image); }), kNoCurrentRecord)
        << "before the first is not on a record";
    EXPECT_EQ(cursor_->CountRecords(), 1);
}

TEST_F(CursorEdit, NumberingRestartsAfterErasingAllRecords) {
    Insert({"a", "s", "1"});
    Insert({"a", "s", "2"});
    ApplyCategoryRange("a");
    // The range stays active and the counter goes back to 0, so the next record gets ID 1 and is
    // counted in the range. Removing single records does not rewind the numbering.
    cursor_->EraseAllRecords();
    EXPECT_TRUE(cursor_->RangeActive());
    EXPECT_EQ(cursor_->CountRecords(), 0);
    EXPECT_EQ(cursor_->Table().DataFile().Header().LastAutoIncValue, 0);
    EXPECT_EQ(Insert({"a", "s", "3"}).Id, 1);
    EXPECT_EQ(cursor_->CountRecords(), 1);
    ExpectSoundIndexes();
}

TEST_F(CursorEdit, ReusedSlotsTakeNewNumbersAndStateKeys) {
    Insert({"a", "s", "1"});
    Insert({"a", "s", "2"});
    std::vector<std::uint8_t> image = NewImage();
    ASSERT_EQ(cursor_->GoToPosition(1, image), 0);
    cursor_->RemoveCurrentRecord(image);
    // The new record takes the freed slot 1 but not its old number: IDs 1 and 2 have been given,
    // so it gets 3.
    const Article reused = Insert({"a", "s", "3"});
    EXPECT_EQ(reused.Id, 3);
    EXPECT_EQ(cursor_->Table().DataFile().SlotCount(), 2) << "slot 1 is taken again";
    cursor_->SelectIndex(TDataCursor::kRecordNumberOrder);
    // Slot order puts the reused record first although it has the highest ID and title.
    EXPECT_EQ(ReadAll().front(), reused);
    ExpectSoundIndexes();
}

TEST_F(CursorEdit, RefusesChangesItMayNotMake) {
    Insert({"a", "s", "1"});
    auto reader = NewCursor(false, true);
    cursor_->DeactivateCursor();
    reader->ActivateCursor();
    std::vector<std::uint8_t> image = NewImage();
    // Puts the reader on a record, so that the removal below is refused for lack of access and not
    // for lack of a current record.
    ASSERT_EQ(reader->ReadNext(image), 0);
    EXPECT_EQ(RaisedCode([&] { reader->InsertNewRecord(image, true); }), kAccessDenied);
    EXPECT_EQ(RaisedCode([&] { reader->RemoveCurrentRecord(image); }), kAccessDenied);
    EXPECT_EQ(RaisedCode([&] { reader->EraseAllRecords(); }), kNeedExclusive);
    EXPECT_EQ(RaisedCode([&] { reader->SetOptions({}); }), kTableInUse);
    reader->DeactivateCursor();
    // Still refused once the reader is closed, now for lack of exclusive use.
    EXPECT_EQ(RaisedCode([&] { reader->CreateTableFromDefinition(testing::ArticlesDefinition()); }),
              kNeedExclusive);
}

TEST_F(CursorEdit, CloneStandsWhereItsOriginStands) {
    for (const char* title : {"1", "2", "3"})
        Insert({"a", "s", title});
    Insert({"b", "s", "1"});
    ApplyCategoryRange("a");
    std::vector<std::uint8_t> image = NewImage();
    ASSERT_EQ(cursor_->GoToPosition(2, image), 0);
    // The clone takes over the index, the range and the place: it counts the three records of
    // category a, without b, and stands on the second.
    const auto clone = cursor_->CloneCursor();
    EXPECT_EQ(clone->CountRecords(), 3);
    EXPECT_EQ(clone->RecordPosition(), 2);
    EXPECT_EQ(clone->CurrentIndex(), cursor_->CurrentIndex());
    // A change through the clone reaches the original: its count, and its
    // record found again by key, the following one as the old is gone.
    std::vector<std::uint8_t> current = NewImage();
    ASSERT_EQ(clone->ReadCurrent(current, false), 0);
    clone->RemoveCurrentRecord(current);
    EXPECT_EQ(cursor_->CountRecords(), 2);
    // Both cursors stood on title 2, so its removal leaves the original on title 3, which moves up
    // to position 2.
    EXPECT_EQ(Current()->Title, "3");
    EXPECT_EQ(cursor_->RecordPosition(), 2);
    // Title 0 sorts first in the range, so the clone's record, title 3, goes from position 2 to 3.
    // Changes reach the other cursor in both directions.
    Insert({"a", "s", "0"});
    EXPECT_EQ(clone->CountRecords(), 3);
    EXPECT_EQ(clone->RecordPosition(), 3) << "its record moved down by one";
}

TEST_F(CursorEdit, ClosingAndOpeningAgainShowsTheSameRecords) {
    const std::vector<Article> articles = {Insert({"a", "s", "1"}), Insert({"b", "s", "2"})};
    cursor_->DeactivateCursor();
    cursor_->ActivateCursor();
    // The index is chosen again after reopening. Both articles rise in category and in ID alike,
    // so the expected order is the order of insertion.
    cursor_->SelectIndexByName("index");
    EXPECT_EQ(ReadAll(), articles);
}

}  // namespace
}  // namespace qm::engine
