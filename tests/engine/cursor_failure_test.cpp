#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/index_checker.h"

// Inserts, updates and deletes cut short at every step they take: each
// record, page and block a change takes in hand is a point where reading a
// damaged file, running out of room or memory can stop it.
namespace qm::engine {
namespace {

using testing::Article;
using testing::CursorFixture;
using testing::kCategoryField;
using testing::kItemField;

class CursorFailure;

struct EditCase {
    const char* Name;
    // Brings the table to the state the edit starts from and gives the
    // image the edit works on.
    std::function<std::vector<std::uint8_t>(CursorFailure&)> Prepare;
    std::function<void(CursorFailure&, std::vector<std::uint8_t>&)> Edit;
    // What the edit that got through must have done.
    std::function<void(CursorFailure&)> Done;
};

class CursorFailure : public CursorFixture, public ::testing::WithParamInterface<EditCase> {
public:
    using CursorFixture::Current;
    using CursorFixture::cursor_;
    using CursorFixture::Field;
    using CursorFixture::ReadAll;

    // The key length of the index "index" (410) leaves room for 9 entries
    // in a leaf, so the tenth article splits the leaf.
    static constexpr int kLeafCapacity = 9;

    static std::string Body(int number) {
        return std::string(static_cast<std::size_t>(700 + 60 * number),
                           static_cast<char>('a' + number % 26));
    }

    void WriteBody(std::vector<std::uint8_t>& image, const std::string& body) {
        ASSERT_EQ(cursor_->OpenBlob(kItemField, image, TBlobOpenMode::Write), 0);
        ASSERT_EQ(cursor_->WriteBlob(kItemField, image, 0,
                                     std::vector<std::uint8_t>(body.begin(), body.end())),
                  0);
    }

    std::vector<std::uint8_t> NewArticle(const Article& article, const std::string& body) {
        std::vector<std::uint8_t> image = ImageOf(article);
        WriteBody(image, body);
        return image;
    }

    void Articles(int count) {
        for (int i = 0; i < count; ++i) {
            std::vector<std::uint8_t> image =
                NewArticle({"c", "s", "t" + std::to_string(i)}, Body(i));
            cursor_->InsertNewRecord(image, true);
        }
    }

    // The image of the record at `position` of the index "index".
    std::vector<std::uint8_t> ImageAt(int position) {
        std::vector<std::uint8_t> image = NewImage();
        EXPECT_EQ(cursor_->GoToPosition(position, image), 0);
        return image;
    }

    std::string CurrentBody() {
        std::vector<std::uint8_t> image = NewImage();
        EXPECT_EQ(cursor_->ReadCurrent(image, false), 0);
        return BodyOf(image);
    }

    // Runs `edit` failing at its first step, then one step later each
    // round, until it gets through; `afterFailure` looks at the table after
    // each failed round. Returns the number of failed rounds; stops early
    // at a fatal failure or an error the edit raised on its own.
    int FailEachStepInTurn(const std::function<void()>& edit,
                           const std::function<void()>& afterFailure) {
        TDataTable& table = cursor_->Table();
        int failures = 0;
        for (int failAt = 1;; ++failAt) {
            SCOPED_TRACE("failing at step " + std::to_string(failAt));
            int step = 0;
            table.SetChangeStep([&] {
                if (++step == failAt)
                    throw EEngineError(kTableFull);
            });
            try {
                edit();
                break;
            } catch (const EEngineError& error) {
                if (error.ErrorCode() != kTableFull) {
                    ADD_FAILURE() << "the edit failed on its own with " << error.ErrorCode();
                    break;
                }
            }
            ++failures;
            table.SetChangeStep({});
            afterFailure();
            if (HasFatalFailure())
                break;
        }
        table.SetChangeStep({});
        return failures;
    }

    // The case's edit, which works on `image`.
    std::function<void()> EditOf(std::vector<std::uint8_t>& image) {
        return [this, &image] { GetParam().Edit(*this, image); };
    }
};

TEST_P(CursorFailure, EditCutShortAtAnyStepChangesNothingAndCanBeDoneAfter) {
    std::vector<std::uint8_t> image = GetParam().Prepare(*this);
    const auto before = FlushedFiles();
    const std::int64_t records = cursor_->CountRecords();

    // Each round fails the edit one step later, until it gets through with
    // the same image: open blob values stay open across a failed post.
    const int failures = FailEachStepInTurn(EditOf(image), [&] {
        ASSERT_EQ(FlushedFiles(), before) << "records, keys, counts and blocks as they were";
        ASSERT_EQ(cursor_->CountRecords(), records);
        ExpectSoundIndexes();
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(failures, 5) << "the edit takes many steps";

    GetParam().Done(*this);
    ExpectSoundIndexes();
    TDataTable& table = cursor_->Table();
    table.FlushTableFiles(false, true, true);
    EXPECT_NO_THROW(table.VerifyTableFiles()) << "the files open as they are";
}

// The same edits over earlier edits not yet written: the pages, records and
// blocks those changed are cached with their changes, so a cut-short edit
// has to put back what it changed of them rather than drop them for the
// file's copies.
TEST_P(CursorFailure, EditCutShortOverUnwrittenEditsLeavesThemAsTheyWere) {
    std::vector<std::uint8_t> image = GetParam().Prepare(*this);
    // Reading every record moves the cursor off the record the edit is on.
    const std::int64_t position = cursor_->RecordPosition();
    const std::vector<Article> before = ReadAll();
    std::vector<std::uint8_t> scratch = NewImage();
    ASSERT_EQ(cursor_->GoToPosition(position, scratch), 0);

    const int failures = FailEachStepInTurn(EditOf(image), [&] {
        ExpectSoundIndexes();
        ASSERT_EQ(ReadAll(), before) << "records, keys and order as they were";
        ASSERT_EQ(cursor_->GoToPosition(position, scratch), 0);
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(failures, 5) << "the edit takes many steps";

    GetParam().Done(*this);
    ExpectSoundIndexes();
}

// Edits of an exclusive table leave their records, pages and blocks in the
// caches. Once the caches are full, a change that needs room writes out what
// earlier edits left, never what it took in hand itself: the caches keep
// their size, and a change cut short after making room still comes undone.
using CursorFailureBehindFullCaches = CursorFailure;

TEST_F(CursorFailureBehindFullCaches, EditsKeepTheCachesAtTheirSizeAndStillComeUndone) {
    constexpr int kArticles = 300;
    constexpr int kCachedPages = 15;
    TDataTable& table = cursor_->Table();
    // Small enough for 300 articles to fill it many times over.
    table.IndexFile().SetPageCacheCapacity(kCachedPages);
    Articles(kArticles);
    EXPECT_EQ(table.DataFile().RecordCache().Capacity(), table.DataFile().NormalCacheCapacity());
    EXPECT_EQ(table.BlobFile().Cache().Capacity(), table.BlobFile().Cache().NormalCapacity());
    EXPECT_EQ(table.IndexFile().PageCache().Capacity(1), kCachedPages);
    EXPECT_EQ(table.IndexFile().PageCache().PageCount(1), kCachedPages);

    std::vector<std::uint8_t> image = NewArticle({"b", "s", "late"}, Body(kArticles));
    const int failures =
        FailEachStepInTurn([&] { cursor_->InsertNewRecord(image, true); }, [] {});
    EXPECT_GT(failures, 5);

    // Everything read back from the files rather than the caches.
    table.FlushTableFiles(false, true, true);
    table.DiscardTableBuffers(true, true);
    EXPECT_NO_THROW(table.VerifyTableFiles());
    ExpectSoundIndexes();
    const std::vector<Article> all = ReadAll();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kArticles + 1));
    EXPECT_EQ(all.front().Title, "late");
    EXPECT_EQ(all.front().Id, kArticles + 1);
    cursor_->GoBeforeFirst();
    std::vector<std::uint8_t> first = NewImage();
    ASSERT_EQ(cursor_->ReadNext(first), 0);
    EXPECT_EQ(BodyOf(first), Body(kArticles));
    ASSERT_EQ(cursor_->ReadNext(first), 0);
    EXPECT_EQ(BodyOf(first), Body(0));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, CursorFailure,
    ::testing::Values(
        EditCase{"InsertSplittingALeaf",
                 [](CursorFailure& t) {
                     t.Articles(CursorFailure::kLeafCapacity);
                     return t.NewArticle({"c", "s", "t9"}, CursorFailure::Body(9));
                 },
                 [](CursorFailure& t, std::vector<std::uint8_t>& image) {
                     t.cursor_->InsertNewRecord(image, true);
                 },
                 [](CursorFailure& t) {
                     EXPECT_EQ(t.cursor_->CountRecords(), 10);
                     EXPECT_EQ(t.Current()->Title, "t9");
                     EXPECT_EQ(t.CurrentBody(), CursorFailure::Body(9));
                 }},
        EditCase{
            "InsertIntoAFreedSlotAndFreedBlocks",
            [](CursorFailure& t) {
                t.Articles(CursorFailure::kLeafCapacity);
                std::vector<std::uint8_t> first = t.ImageAt(1);
                t.cursor_->RemoveCurrentRecord(first);
                return t.NewArticle({"a", "s", "new"}, CursorFailure::Body(20));
            },
            [](CursorFailure& t, std::vector<std::uint8_t>& image) {
                t.cursor_->InsertNewRecord(image, true);
            },
            [](CursorFailure& t) {
                EXPECT_EQ(t.cursor_->CountRecords(), CursorFailure::kLeafCapacity);
                EXPECT_EQ(t.cursor_->Table().DataFile().SlotCount(), CursorFailure::kLeafCapacity)
                    << "the freed slot was taken";
                EXPECT_EQ(t.CurrentBody(), CursorFailure::Body(20));
            }},
        EditCase{"UpdateMovingTheKeyAndGrowingTheBody",
                 [](CursorFailure& t) {
                     t.Articles(CursorFailure::kLeafCapacity + 1);
                     std::vector<std::uint8_t> image = t.ImageAt(3);
                     WriteFieldValue(t.Field(kCategoryField), image, std::string("z"));
                     t.WriteBody(image, CursorFailure::Body(30));
                     return image;
                 },
                 [](CursorFailure& t, std::vector<std::uint8_t>& image) {
                     t.cursor_->UpdateCurrentRecord(image, true, true);
                 },
                 [](CursorFailure& t) {
                     EXPECT_EQ(t.Current()->Category, "z");
                     EXPECT_EQ(t.cursor_->RecordPosition(), CursorFailure::kLeafCapacity + 1);
                     EXPECT_EQ(t.CurrentBody(), CursorFailure::Body(30));
                 }},
        EditCase{"DeleteMergingLeaves",
                 // The first leaf left with too few entries takes in its
                 // neighbour's, and the root above them goes.
                 [](CursorFailure& t) {
                     t.Articles(CursorFailure::kLeafCapacity + 1);
                     std::vector<std::uint8_t> first = t.ImageAt(1);
                     t.cursor_->RemoveCurrentRecord(first);
                     return t.ImageAt(1);
                 },
                 [](CursorFailure& t, std::vector<std::uint8_t>& image) {
                     t.cursor_->RemoveCurrentRecord(image);
                 },
                 [](CursorFailure& t) {
                     EXPECT_EQ(t.cursor_->CountRecords(), CursorFailure::kLeafCapacity - 1);
                     EXPECT_EQ(t.ReadAll().front().Title, "t2");
                 }},
        EditCase{"DeleteFreeingTheBody",
                 [](CursorFailure& t) {
                     t.Articles(CursorFailure::kLeafCapacity + 1);
                     return t.ImageAt(2);
                 },
                 [](CursorFailure& t, std::vector<std::uint8_t>& image) {
                     t.cursor_->RemoveCurrentRecord(image);
                 },
                 [](CursorFailure& t) {
                     EXPECT_EQ(t.cursor_->CountRecords(), CursorFailure::kLeafCapacity);
                     EXPECT_NE(t.cursor_->Table().BlobFile().Header().FreeHead, 0)
                         << "the body's blocks were freed";
                 }},
        EditCase{"DeleteFreeingABodyNoCacheHolds",
                 // Blocks the cache lacks have their headers rewritten in the
                 // file at once; a change cut short writes the old ones back.
                 [](CursorFailure& t) {
                     t.Articles(CursorFailure::kLeafCapacity + 1);
                     // A body of many blocks, so that some rounds fail with
                     // part of its chain freed.
                     std::vector<std::uint8_t> image = t.ImageAt(4);
                     t.WriteBody(image, std::string(6000, 'x'));
                     t.cursor_->UpdateCurrentRecord(image, true, true);
                     TDataTable& table = t.cursor_->Table();
                     table.FlushTableFiles(false, true, true);
                     table.DiscardTableBuffers(true, true);
                     image = t.ImageAt(4);
                     EXPECT_EQ(table.BlobFile().Cache().Size(), 0u);
                     return image;
                 },
                 [](CursorFailure& t, std::vector<std::uint8_t>& image) {
                     t.cursor_->RemoveCurrentRecord(image);
                 },
                 [](CursorFailure& t) {
                     TBlobFile& blob = t.cursor_->Table().BlobFile();
                     EXPECT_EQ(t.cursor_->CountRecords(), CursorFailure::kLeafCapacity);
                     EXPECT_EQ(blob.Cache().Size(), 0u) << "freeing took no cache entries";
                     // The body's blocks on the free chain, its last block
                     // first, each linked to the one before it in the body.
                     std::int32_t at = blob.Header().FreeHead;
                     int freed = 0;
                     for (; at != 0; ++freed) {
                         const BlockHeader header = blob.ReadBlockHeaderAt(at);
                         if (header.Next != 0) {
                             EXPECT_EQ(header.Previous, header.Next) << "at " << at;
                         }
                         at = static_cast<std::int32_t>(header.Next);
                     }
                     EXPECT_EQ(freed, 13) << "6000 bytes in blocks of 494";
                 }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qm::engine
