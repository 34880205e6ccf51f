/*
 * Replays random changes on a table and on a model of it, and compares the two after each step.
 * The model is articles_ and bodies_ for the whole table and category_ for the range; the helpers
 * change the cursor and these members together, so that ModelInRange can say what should be
 * visible. The clone reader_ does the full read of each comparison, which leaves the position of
 * cursor_ under test. Any change of range has to reach cursor_, reader_ and category_ alike.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "engine/index_checker.h"

namespace qm::engine {
namespace {

using testing::Article;
using testing::CursorFixture;
using testing::kItemField;

// Random inserts, updates (key changes among them), deletes, range changes
// and moves through a cursor on the articles table, each followed by a
// comparison with a model kept in standard containers: the records in
// index order, the count in the range and the cursor's position. The index
// checker runs along the way, and at the end the table goes out as an
// image, is emptied and comes back from the image with the same content.
class CursorModel : public CursorFixture {
protected:
    CursorModel() : reader_(cursor_->CloneCursor()) {}

    // What the range lets through, in index order.
    std::vector<Article> ModelInRange() const {
        std::vector<Article> in;
        for (const auto& [id, article] : articles_) {
            if (!category_ || article.Category == *category_)
                in.push_back(article);
        }
        // articles_ runs by ID, so the records are sorted again by category, source and title,
        // with the ID only breaking ties.
        std::sort(in.begin(), in.end());
        return in;
    }

    std::string Pick(const std::vector<std::string>& choices) {
        return choices[random_() % choices.size()];
    }

    // Five categories, four sources and six titles give 120 combinations. A table of some 400
    // articles therefore holds many equal keys that only the ID tells apart. The ID stays 0 until
    // the insert assigns one.
    Article RandomArticle() {
        return {Pick(categories_), Pick({"", "daily", "weekly", "zine"}),
                Pick({"", "alpha", "beta", "gamma", "delta", "omega"}), 0};
    }

    std::string RandomBody() {
        return std::string(random_() % 1500, static_cast<char>('a' + random_() % 26));
    }

    // Truncating to 0 first keeps the end of a longer old body from surviving a shorter new one.
    // The blob is left open in `image`, which the caller then inserts or updates. ASSERT_ macros
    // return from the function they stand in, so this helper has to be void.
    void SetBody(std::vector<std::uint8_t>& image, const std::string& body) {
        ASSERT_EQ(cursor_->OpenBlob(kItemField, image, TBlobOpenMode::Write), 0);
        ASSERT_EQ(cursor_->TruncateBlob(kItemField, image, 0), 0);
        const std::vector<std::uint8_t> bytes(body.begin(), body.end());
        ASSERT_EQ(cursor_->WriteBlob(kItemField, image, 0, bytes), 0);
    }

    // Opens the blob on a copy of the image, so the caller's bytes stay as they are. The text for
    // a failed open equals no stored body, as those are empty or one letter repeated.
    std::string BodyOf(std::vector<std::uint8_t> image) {
        if (cursor_->OpenBlob(kItemField, image, TBlobOpenMode::Read) != 0)
            return "<open failed>";
        std::int64_t size = 0;
        cursor_->BlobSize(kItemField, image, size);
        std::string body(static_cast<std::size_t>(size), '\0');
        std::int64_t delivered = 0;
        cursor_->ReadBlob(kItemField, image, 0, size, reinterpret_cast<std::uint8_t*>(body.data()),
                          delivered);
        cursor_->CloseBlob(kItemField, image);
        return body;
    }

    void InsertRandom() {
        Article article = RandomArticle();
        const std::string body = random_() % 3 == 0 ? RandomBody() : std::string();
        std::vector<std::uint8_t> image = ImageOf(article);
        if (!body.empty())
            SetBody(image, body);
        const bool reposition = random_() % 4 != 0;
        cursor_->InsertNewRecord(image, reposition);
        article.Id = ArticleOf(image).Id;
        articles_[article.Id] = article;
        bodies_[article.Id] = body;
        // A record outside the range cannot be the current one, so its place is checked only if
        // the range admits it.
        if (reposition && (!category_ || *category_ == article.Category)) {
            ASSERT_EQ(Current(), article) << "repositioned on the new record";
        }
    }

    // Does nothing when the cursor stands on no record. The new category may take the record out
    // of the range, so no position is asserted here; the CompareWithModel call after the step does
    // that.
    void UpdateCurrent() {
        std::vector<std::uint8_t> image = NewImage();
        if (cursor_->ReadCurrent(image, true) != 0)
            return;
        const std::int32_t id = ArticleOf(image).Id;
        const Article changed = RandomArticle();
        if (random_() % 2 == 0)
            WriteFieldValue(Field(testing::kCategoryField), image, changed.Category);
        WriteFieldValue(Field(testing::kSourceField), image, changed.Source);
        WriteFieldValue(Field(testing::kTitleField), image, changed.Title);
        if (random_() % 3 == 0) {
            bodies_[id] = RandomBody();
            SetBody(image, bodies_[id]);
        }
        cursor_->UpdateCurrentRecord(image, true, true);
        // Read back from the image rather than from `changed`, whose category is used in only
        // about half of the updates.
        articles_[id] = ArticleOf(image);
        ASSERT_EQ(articles_[id].Id, id);
    }

    void RemoveCurrent() {
        std::vector<std::uint8_t> image = NewImage();
        if (cursor_->ReadCurrent(image, false) != 0)
            return;
        const Article removed = ArticleOf(image);
        const std::vector<Article> before = ModelInRange();
        // Found before the removal, in a copy that erasing from articles_ does not disturb. With
        // A, B and C in the range, removing B expects C, and removing C expects the cursor after
        // the last.
        const auto following = std::upper_bound(before.begin(), before.end(), removed);
        cursor_->RemoveCurrentRecord(image);
        articles_.erase(removed.Id);
        bodies_.erase(removed.Id);
        if (following == before.end()) {
            ASSERT_TRUE(cursor_->AfterLast());
        } else {
            ASSERT_EQ(Current(), *following);
        }
    }

    void ChangeRange() {
        if (random_() % 3 == 0) {
            category_.reset();
            cursor_->ClearKeyRange();
            reader_->ClearKeyRange();
        } else {
            category_ = Pick(categories_);
            ApplyCategoryRange(*category_);
            std::vector<std::uint8_t> image = NewImage();
            WriteFieldValue(Field(testing::kCategoryField), image, *category_);
            const TRangeBound bound{TKeySource{image, false}, 1};
            reader_->ApplyKeyRange(bound, bound);
        }
    }

    void Move() {
        std::vector<std::uint8_t> image = NewImage();
        const std::int64_t count = static_cast<std::int64_t>(ModelInRange().size());
        switch (random_() % 5) {
            case 0:
                // Targets run from 0 to count + 1, one past each end: 0 to 6 for five records. The
                // + 2 also keeps the divisor above zero when the range is empty.
                cursor_->GoToPosition(static_cast<std::int64_t>(random_() % (count + 2)), image);
                break;
            case 1:
                cursor_->ReadNext(image);
                break;
            case 2:
                cursor_->ReadPrior(image);
                break;
            case 3:
                cursor_->GoBeforeFirst();
                break;
            default:
                cursor_->GoAfterLast();
                break;
        }
    }

    void CompareWithModel() {
        const std::vector<Article> expected = ModelInRange();
        ASSERT_EQ(cursor_->CountRecords(), static_cast<std::int64_t>(expected.size()));
        std::vector<std::uint8_t> image = NewImage();
        if (cursor_->ReadCurrent(image, false) == 0) {
            const std::int64_t position = cursor_->RecordPosition();
            ASSERT_GE(position, 1);
            ASSERT_LE(position, static_cast<std::int64_t>(expected.size()));
            ASSERT_EQ(ArticleOf(image), expected[static_cast<std::size_t>(position - 1)]);
        } else {
            ASSERT_EQ(cursor_->RecordPosition(), 0);
        }
        std::vector<Article> read;
        reader_->GoBeforeFirst();
        while (reader_->ReadNext(image) == 0)
            read.push_back(ArticleOf(image));
        ASSERT_EQ(read, expected);
    }

    void CheckIndexes() {
        const TIndexCheckResult check = CheckIndexFile(cursor_->Table().IndexFile());
        ASSERT_TRUE(check.Sound()) << ::testing::PrintToString(check.Problems);
        ASSERT_EQ(check.KeyCounts[0], static_cast<std::int64_t>(articles_.size()));
        ASSERT_EQ(check.KeyCounts[1], static_cast<std::int64_t>(articles_.size()));
        // The two ordinary indexes have a key per article, but this one has a key per slot, so it
        // is held against the slot count.
        ASSERT_EQ(check.KeyCounts[kRecordStateIndex], cursor_->Table().DataFile().SlotCount());
    }

    void CompareEverything() {
        category_.reset();
        cursor_->ClearKeyRange();
        reader_->ClearKeyRange();
        CompareWithModel();
        std::vector<std::uint8_t> image = NewImage();
        cursor_->GoBeforeFirst();
        while (cursor_->ReadNext(image) == 0) {
            const std::int32_t id = ArticleOf(image).Id;
            ASSERT_EQ(BodyOf(image), bodies_[id]) << "body of article " << id;
        }
    }

    void LoadImage(const std::vector<std::uint8_t>& image) {
        PutImage(image);
        cursor_->RefreshPosition();
        reader_->RefreshPosition();
    }

    // A fixed seed, so that a failing step comes again on the next run.
    std::mt19937 random_{20240305};
    const std::vector<std::string> categories_ = {"news", "notes", "recipes", "travel", "work"};
    std::unique_ptr<TDataCursor> reader_;
    std::map<std::int32_t, Article> articles_;
    std::map<std::int32_t, std::string> bodies_;
    std::optional<std::string> category_;
};

TEST_F(CursorModel, AgreesWithTheModelThroughRandomChanges) {
    constexpr int kSteps = 1500;
    std::size_t largest = 0;
    for (int step = 0; step < kSteps; ++step) {
        const unsigned roll = random_() % 100;
        // Insert more than delete until the primary index outgrows its root
        // leaf (371 keys), then about as many as delete.
        const unsigned inserts = articles_.size() < 420 ? 45 : 20;
        // Below 420 articles, 100 steps bring about 45 inserts, 15 updates, 20 removals, 7 range
        // changes and 13 moves. The net gain is about 25 or more, as a removal without a current
        // record takes nothing away, so 1500 steps have room for some 375 articles.
        if (roll < inserts)
            InsertRandom();
        else if (roll < inserts + 15)
            UpdateCurrent();
        else if (roll < inserts + 35)
            RemoveCurrent();
        else if (roll < inserts + 42)
            ChangeRange();
        else
            Move();
        ASSERT_NO_FATAL_FAILURE(CompareWithModel()) << "after step " << step;
        largest = std::max(largest, articles_.size());
        if (step % 100 == 0) {
            ASSERT_NO_FATAL_FAILURE(CheckIndexes()) << "after step " << step;
        }
    }
    ASSERT_NO_FATAL_FAILURE(CheckIndexes());
    EXPECT_GT(largest, 371u) << "the primary index split at least once";
    ASSERT_NO_FATAL_FAILURE(CompareEverything());

    const std::vector<std::uint8_t> image = TakeImage();
    // Only the table is emptied: articles_ and bodies_ keep their content, as the loaded image
    // must match them again.
    cursor_->EraseAllRecords();
    EXPECT_EQ(cursor_->CountRecords(), 0);
    EXPECT_EQ(ReadAll(), std::vector<Article>{});
    LoadImage(image);
    ASSERT_NO_FATAL_FAILURE(CompareEverything());
    ASSERT_NO_FATAL_FAILURE(CheckIndexes());
}

}  // namespace
}  // namespace qm::engine
