/*
 * Checks the index trees at the points where their structure changes: first keys, leaf splits,
 * merges, sharing between neighbours, and the reuse of freed pages. Some tests compare stored
 * pages byte for byte with images built by hand, others look at the root, its subtree counts and
 * the chain of free pages. Many expectations rest on exact numbers, such as a leaf capacity of 371
 * for five-byte keys and page offsets that follow the order of allocation, so the order of inserts
 * and deletes in a test matters. Further tests delete through outdated leaf hints and repeat
 * growth and shrinkage with compressed keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "index_test_fixture.h"

namespace qm::engine::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kTopicsSecondaryKeyLength = 108;

// Key of the topics index "index": Category (string of 50), Language
// (string of 50), then the auto-increment tail.
Bytes TopicsKey(const std::string& category, std::int32_t autoInc) {
    // Zero fill pads the category text, which is copied without a terminator, and leaves the
    // Language part blank. For autoInc 2 the bytes from 104 to 107 are 80 00 00 02.
    Bytes key(kTopicsSecondaryKeyLength, 0);
    key[0] = 1;
    std::memcpy(&key[1], category.data(), category.size());
    PutBigEndian(&key[104], static_cast<std::uint32_t>(autoInc) ^ 0x80000000u);
    return key;
}

Bytes PageImage(std::uint8_t type, const std::vector<Bytes>& keys,
                const std::vector<std::int32_t>& records) {
    // The block starts as zeros because tests compare whole pages, including the links in the
    // header and the space behind the last entry.
    Bytes page(kIndexBlockSize, 0);
    page[0] = type;
    // The cast picks the width written: the count takes two bytes, at 1 and 2, while the records
    // below take four each.
    PutLittleEndian(&page[1], static_cast<std::uint16_t>(keys.size()));
    std::size_t at = kPageHeaderSize;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::memcpy(&page[at], keys[i].data(), keys[i].size());
        PutLittleEndian(&page[at + keys[i].size()], records[i]);
        // An entry is the key followed by its four-byte record, so five-byte keys advance by 9 and
        // topics keys by 112. The entries together must fit in one block.
        at += keys[i].size() + 4;
    }
    return page;
}

Bytes PageAt(const Bytes& file, std::int32_t offset) {
    return Bytes(file.begin() + offset, file.begin() + offset + kIndexBlockSize);
}

class TopicsIndexTest : public IndexFileTest {
protected:
    void SetUp() override {
        IndexFileTest::SetUp();
        file_.DefinePrimaryIndex(MakeDescriptor(5, true));
        TIndexDescriptor secondary = MakeDescriptor(kTopicsSecondaryKeyLength, false, "index");
        // Replaces the single field set by MakeDescriptor with fields 2 and 3, so that the key
        // covers two columns.
        secondary.FieldCount = 2;
        secondary.FieldNumbers[0] = 2;
        secondary.FieldNumbers[1] = 3;
        file_.AddSecondaryIndex(secondary);
    }

    void InsertTopic(const std::string& category, std::int32_t record, std::int32_t autoInc) {
        // On an empty file this order decides where the pages lie: the first topic puts the
        // primary root at 4096, the secondary root at 8192 and the record state root at 12288.
        // Later topics join those leaves while there is room.
        Tree(0).InsertKey(IntegerKey(autoInc).data(), record);
        Tree(1).InsertKey(TopicsKey(category, autoInc).data(), record);
        Tree(kRecordStateIndex).InsertKey(RecordStateKey(0, autoInc).data(), record);
        // Adding keys to the trees is separate from counting the record; the header's RecordCount
        // of 2 in the test below comes from this call.
        file_.AddIndexRecord();
    }
};

TEST_F(TopicsIndexTest, TwoTopicsGiveThreeRootLeavesWithTheseBytes) {
    InsertTopic("Alpha", 1, 1);
    InsertTopic("Beta", 2, 2);
    // Pages and header are written separately, and both must reach the file before its bytes are
    // compared.
    file_.FlushPages();
    file_.WriteIndexHeader(false);

    const Bytes bytes = FileBytes();
    // Four blocks of 4,096 bytes: the header and one root leaf for each of the three indexes.
    ASSERT_EQ(bytes.size(), 16384u);
    const TIndexHeader header = TIndexHeader::DecodeFrom(
        std::span<const std::uint8_t, kIndexBlockSize>(bytes.data(), kIndexBlockSize));
    EXPECT_EQ(header.NextPageOffset, 16384);
    EXPECT_EQ(header.Descriptors[0].RootPage, 4096);
    EXPECT_EQ(header.Descriptors[1].RootPage, 8192);
    EXPECT_EQ(header.Descriptors[kRecordStateIndex].RootPage, 12288);
    EXPECT_EQ(header.RecordCount, 2);

    const Bytes primary = PageAt(bytes, 4096);
    // Thirteen header bytes, with type 3 and a count of 2, then two entries of nine bytes: the key
    // 01 80 00 00 01 with record 1 and the key 01 80 00 00 02 with record 2. That makes the 31
    // bytes compared.
    const Bytes primaryStart = {0x03, 0x02, 0x00, 0,    0,    0,    0,    0,    0,    0,    0,
                                0x00, 0x00, 0x01, 0x80, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00,
                                0x01, 0x80, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(primary.begin(), primary.begin() + 31), primaryStart);
    EXPECT_EQ(primary, PageImage(3, {IntegerKey(1), IntegerKey(2)}, {1, 2}));

    const Bytes secondary = PageAt(bytes, 8192);
    EXPECT_EQ(secondary, PageImage(3, {TopicsKey("Alpha", 1), TopicsKey("Beta", 2)}, {1, 2}));
    EXPECT_EQ(secondary[13 + 1], 'A');
    // The second entry starts at 13 + 112 = 125 and its tail at 125 + 104 = 229, where the flipped
    // sign bit shows as 0x80.
    EXPECT_EQ(secondary[13 + 112 + 104], 0x80) << "each entry is 112 bytes";
    EXPECT_EQ(secondary[13 + 112 + 107], 0x02);

    const Bytes recordState = PageAt(bytes, 12288);
    // Same layout as the primary page, except that each key starts with state 00 instead of 01.
    const Bytes recordStateStart = {0x03, 0x02, 0x00, 0,    0,    0,    0,    0,
                                    0,    0,    0,    0x00, 0x00, 0x00, 0x80, 0x00,
                                    0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80,
                                    0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(recordState.begin(), recordState.begin() + 31), recordStateStart);
    EXPECT_EQ(recordState, PageImage(3, {RecordStateKey(0, 1), RecordStateKey(0, 2)}, {1, 2}));
    ExpectSound();
}

class PrimaryIndexTest : public IndexFileTest {
protected:
    void SetUp() override {
        IndexFileTest::SetUp();
        file_.DefinePrimaryIndex(MakeDescriptor(5, true));
    }

    // The id serves as both key and record, so a delete can name the record without looking it up.
    void Insert(std::int32_t id) { Tree(0).InsertKey(IntegerKey(id).data(), id); }
    void Delete(std::int32_t id) { Tree(0).DeleteKey(IntegerKey(id).data(), id); }

    TPageRef Page(std::int32_t offset) { return file_.LoadStoredPage(0, offset); }

    // Children counts of the root, left to right.
    std::vector<int> LeafCounts() {
        // The counts are those of leaves only while the tree has at most two levels. A lone root
        // leaf gives one number, and the index must not be empty.
        TPageRef root = file_.LoadRoot(0);
        if (root->IsLeaf())
            return {root->Count()};
        std::vector<int> counts;
        for (int i = 1; i <= root->Count(); ++i)
            counts.push_back(root->SubtreeCount(i));
        return counts;
    }

    int Depth() {
        int depth = 1;
        TPageRef page = file_.LoadRoot(0);
        while (!page->IsLeaf()) {
            page = file_.LoadStoredPage(0, page->Reference(1));
            ++depth;
        }
        return depth;
    }

    std::vector<std::int32_t> FreeChain() {
        std::vector<std::int32_t> chain;
        // Starts at the page freed last and follows the links to older ones; offset 0 ends the
        // chain.
        for (std::int32_t at = file_.Descriptor(0).FreePage; at != 0;
             at = file_.FreePageLink(0, at)) {
            chain.push_back(at);
        }
        return chain;
    }
};

TEST_F(PrimaryIndexTest, KeyBeyondCapacitySplitsTheRootLeafUnderANewRoot) {
    // The loop below fills one leaf exactly, so the capacity is asserted before anything relies on
    // it.
    ASSERT_EQ(LeafCapacity(5), 371);
    for (int id = 1; id <= 371; ++id)
        Insert(id);
    EXPECT_EQ(file_.RootPage(0), 4096);
    EXPECT_EQ(file_.LoadRoot(0)->Type(), TPageType::RootLeaf);

    // The 372 keys split into 1 to 186, which stay at 4096, and 187 to 372, which go to a new leaf
    // at 8192. The new root is allocated last, at 12288.
    Insert(372);
    TPageRef root = file_.LoadRoot(0);
    EXPECT_EQ(root->Offset(), 12288);
    EXPECT_EQ(root->Type(), TPageType::RootBranch);
    ASSERT_EQ(root->Count(), 2);
    EXPECT_EQ(root->Reference(1), 4096);
    EXPECT_EQ(root->Reference(2), 8192);
    EXPECT_EQ(root->SubtreeCount(1) + root->SubtreeCount(2), 372);
    EXPECT_EQ(root->SubtreeCount(1), 186);
    EXPECT_EQ(Bytes(root->Key(2), root->Key(2) + 5), IntegerKey(187));
    TPageRef left = Page(4096);
    TPageRef right = Page(8192);
    EXPECT_EQ(left->Type(), TPageType::Leaf);
    EXPECT_EQ(right->Type(), TPageType::Leaf);
    EXPECT_EQ(left->Next(), 8192);
    EXPECT_EQ(right->Previous(), 4096);
    ExpectSound();
}

TEST_F(PrimaryIndexTest, KeyBelowEveryKeyRenewsTheLowestKeysOnItsPath) {
    for (int id = 1000; id < 61000; ++id)
        Insert(id);
    // With more than two levels there is a branch between root and leaf, so the new lowest key has
    // to be carried up through more than one page.
    ASSERT_GT(Depth(), 2);
    Insert(5);
    TPageRef root = file_.LoadRoot(0);
    // A branch entry holds the lowest key of its subtree, so the root's first key must become 5 in
    // place of 1000.
    EXPECT_EQ(Bytes(root->Key(1), root->Key(1) + 5), IntegerKey(5));
    ExpectSound();
}

TEST_F(PrimaryIndexTest, DeletingEveryKeyEmptiesTheIndexAndPagesComeBackNewestFirst) {
    for (int id = 1; id <= 2000; ++id)
        Insert(id);
    // Taken before the deletes, so it is the number of pages the full index needed. The free chain
    // must later hold that many, and inserting the same ids again must not raise it.
    const std::int32_t pagesUsed = file_.PageCount();
    for (int id = 1; id <= 2000; ++id)
        Delete(id);
    EXPECT_EQ(file_.RootPage(0), 0);
    ExpectSound();

    EXPECT_EQ(static_cast<std::int32_t>(FreeChain().size()), pagesUsed);
    for (int id = 1; id <= 2000; ++id)
        Insert(id);
    EXPECT_EQ(file_.PageCount(), pagesUsed) << "freed pages are used before the file grows";
    ExpectSound();
}

TEST_F(PrimaryIndexTest, FreedPageIsWrittenWithItsTypeCountZeroAndItsChainLink) {
    for (int id = 1; id <= 372; ++id)
        Insert(id);
    // The split left 186 keys in each leaf. Deleting 1 leaves 185, which is still enough; deleting
    // 2 leaves 184, and 184 + 186 = 370 fits in one leaf, so the two merge.
    Delete(1);
    Delete(2);
    // The left leaf fell below half and merged into its right partner; the
    // root then had one entry left and gave way to that leaf.
    EXPECT_EQ(file_.RootPage(0), 8192);
    // The leaf at 4096 is freed first and the old root after it, so the root heads the chain.
    EXPECT_EQ(FreeChain(), (std::vector<std::int32_t>{12288, 4096}));
    file_.FlushPages();
    const Bytes bytes = FileBytes();
    Bytes expectedRoot(kIndexBlockSize, 0);
    expectedRoot[0] = 0;
    // The older free page is linked from byte 7. The page at 4096 ends the chain, so its image
    // below has only the type byte set.
    PutLittleEndian<std::int32_t>(&expectedRoot[7], 4096);
    EXPECT_EQ(PageAt(bytes, 12288), expectedRoot);
    Bytes expectedLeaf(kIndexBlockSize, 0);
    expectedLeaf[0] = 2;
    EXPECT_EQ(PageAt(bytes, 4096), expectedLeaf);
    EXPECT_EQ(bytes[8192], 3) << "the surviving leaf is the root";
    ExpectSound();

    // Runs after the last soundness check, since the pages taken here are not attached to the
    // tree. The page at 4096 was a leaf, so its type shows that reuse sets the type anew.
    for (const std::int32_t newestFirst : {12288, 4096}) {
        TPageRef page = file_.AllocatePage(0);
        EXPECT_EQ(page->Offset(), newestFirst);
        EXPECT_EQ(page->Type(), TPageType::RootBranch);
        EXPECT_EQ(page->Next(), 0);
    }
    EXPECT_EQ(file_.Descriptor(0).FreePage, 0);
}

// One row of the underflow test: keys added to the two starting leaves, then keys deleted, then
// the expected result. A secondLeafFirstKey of 0 means that one leaf is left and there is no
// second key to compare. The rows are filled by position, so the order of the fields matters.
struct UnderflowCase {
    const char* what;
    std::vector<std::int32_t> inserted;
    std::vector<std::int32_t> deleted;
    std::vector<int> leafCounts;
    std::int32_t secondLeafFirstKey;
    std::vector<std::int32_t> freeChain;
};

std::vector<std::int32_t> Odd(std::int32_t from, int count) {
    std::vector<std::int32_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(from + 2 * i);
    return ids;
}

// Even keys 2..744 make two leaves of 186 (2..372 at 4096, 374..744 at 8192)
// under a root at 12288; a leaf underflows below 185 entries.
// Deletes find their keys from the leaves the index last saw them go to;
// each case leaves those notes out of date before every key is deleted.
TEST_F(PrimaryIndexTest, DeletesFindTheirKeysWhenLeafHintsAreOutOfDate) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a change that split leaves was undone",
         [&] {
             file_.BeginChange(nullptr);
             for (int id = 2001; id <= 4000; ++id)
                 Insert(id);
             file_.UndoChange();
         }},
        {"a change that merged leaves was undone",
         [&] {
             file_.BeginChange(nullptr);
             for (int id = 1; id <= 2000; id += 2)
                 Delete(id);
             file_.UndoChange();
         }},
        {"pages went out of a small cache and came back without parent links",
         [&] {
             file_.SetPageCacheCapacity(4);
             // Changed pages are written before the cache is trimmed. The capacity of 4 stays in
             // force for the case that follows.
             file_.FlushPages();
             file_.TrimPageCache();
         }},
        {"keys moved between leaves as others were deleted",
         [&] {
             for (int id = 2; id <= 2000; id += 2)
                 Delete(id);
             for (int id = 2; id <= 2000; id += 2)
                 Insert(id);
         }},
    };
    // The cases share one index, so each has to leave exactly the keys 1 to 2000 behind; the
    // deletes below then empty it for the next one.
    for (const auto& [what, outdate] : cases) {
        SCOPED_TRACE(what);
        for (int id = 1; id <= 2000; ++id)
            Insert(id);
        outdate();
        // Takes every seventh key from 2000 down to 5, which is 286 keys spread over the leaves.
        // The second loop skips those by the same remainder and deletes the other 1,714.
        for (int id = 2000; id >= 1; id -= 7)
            Delete(id);
        for (int id = 1; id <= 2000; ++id) {
            if ((2000 - id) % 7 != 0)
                Delete(id);
        }
        EXPECT_EQ(file_.RootPage(0), 0);
        ExpectSound();
    }
}

class LeafUnderflowTest : public PrimaryIndexTest,
                          public ::testing::WithParamInterface<UnderflowCase> {};

TEST_P(LeafUnderflowTest, MergesOrSharesWithTheChosenPartner) {
    const UnderflowCase& c = GetParam();
    for (int id = 2; id <= 744; id += 2)
        Insert(id);
    for (const std::int32_t id : c.inserted)
        Insert(id);
    // Inserts come first so that the neighbour already has its extra keys when the two deletes
    // bring a leaf from 186 down to 184.
    for (const std::int32_t id : c.deleted)
        Delete(id);
    EXPECT_EQ(LeafCounts(), c.leafCounts) << c.what;
    // Shows where the keys were divided, which the counts alone do not.
    if (c.secondLeafFirstKey != 0) {
        TPageRef root = file_.LoadRoot(0);
        EXPECT_EQ(Bytes(root->Key(2), root->Key(2) + 5), IntegerKey(c.secondLeafFirstKey));
    }
    EXPECT_EQ(FreeChain(), c.freeChain) << "the page merged away, then the old root";
    ExpectSound();
}

// Merging needs a total of at most 371. Without extra keys it is 184 + 186 = 370, so one leaf and
// the old root are freed. With 30 extra keys it is 184 + 216 = 400, so both leaves stay with 200
// each and nothing is freed. In the second case the left leaf keeps 30 odd keys and the evens 2 to
// 340, so the right one starts at 342. In the fourth it keeps 6 to 372 and takes the 16 keys 374
// to 389, so the right one starts at 390.
INSTANTIATE_TEST_SUITE_P(
    Partners, LeafUnderflowTest,
    ::testing::Values(
        UnderflowCase{
            "right leaf merges into its left partner", {}, {374, 376}, {370}, 0, {12288, 8192}},
        UnderflowCase{"left leaf shares with the left partner, which keeps the larger half",
                      Odd(1, 30),
                      {374, 376},
                      {200, 200},
                      342,
                      {}},
        UnderflowCase{
            "first leaf merges into its right partner", {}, {2, 4}, {370}, 0, {12288, 4096}},
        UnderflowCase{"first leaf shares with the right partner, keeping the smaller half",
                      Odd(375, 30),
                      {2, 4},
                      {200, 200},
                      390,
                      {}}));

class CompressedIndexTest : public IndexFileTest,
                            public ::testing::WithParamInterface<TKeyCompression> {};

TEST_P(CompressedIndexTest, GrowsAndShrinksLikeAnyOther) {
    // The primary index stays empty; it is defined so that the compressed index gets number 1.
    file_.DefinePrimaryIndex(MakeDescriptor(5, true));
    file_.AddSecondaryIndex(MakeDescriptor(108, false, "packed", GetParam()));
    std::mt19937 random(7);
    std::map<Bytes, std::int32_t> model;
    auto key = [](std::int32_t id) {
        // The remainder gives 40 categories of 100 keys each. Keys of one category differ only in
        // the tail, and zeros fill the space between text and tail, which gives the compression
        // long equal runs to work on.
        Bytes k = TopicsKey("Topic " + std::to_string(id % 40), id);
        return k;
    };
    std::vector<std::int32_t> ids(4000);
    std::iota(ids.begin(), ids.end(), 1);
    std::shuffle(ids.begin(), ids.end(), random);
    for (const std::int32_t id : ids) {
        Tree(1).InsertKey(key(id).data(), id);
        model.emplace(key(id), id);
    }
    // Flushing and then dropping the cache makes the soundness check read the packed pages back
    // from the file.
    file_.FlushPages();
    file_.DropPageCache();
    ExpectSound();
    std::shuffle(ids.begin(), ids.end(), random);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Tree(1).DeleteKey(key(ids[i]).data(), ids[i]);
        model.erase(key(ids[i]));
        // True after 1,000, 2,000, 3,000 and 4,000 deletes. The last time the model is empty and
        // has no middle key to look up, so the probe is skipped.
        if (i % 1000 == 999) {
            file_.FlushPages();
            file_.DropPageCache();
            const TIndexCheckResult check = CheckIndexFile(file_);
            ASSERT_TRUE(check.Sound()) << Joined(check.Problems);
            ASSERT_EQ(check.KeyCounts[1], static_cast<std::int64_t>(model.size()));
            if (model.empty())
                continue;
            const auto& [someKey, record] =
                *std::next(model.begin(), static_cast<std::ptrdiff_t>(model.size() / 2));
            const TKeyPosition at = Tree(1).FindKey(someKey.data(), TKeySearch::Exact);
            EXPECT_TRUE(at.Matched);
            // With 3,000 keys left the probe has rank 1500 counted from zero, so its ordinal is
            // 1501.
            EXPECT_EQ(at.Ordinal, static_cast<std::int64_t>(model.size() / 2) + 1);
            EXPECT_EQ(at.Leaf->Reference(at.Position), record);
        }
    }
    EXPECT_EQ(file_.RootPage(1), 0);
}

// Uncompressed keys are left out because MakeDescriptor defaults to them and the other tests use
// that default.
INSTANTIATE_TEST_SUITE_P(Modes, CompressedIndexTest,
                         ::testing::Values(TKeyCompression::Leading, TKeyCompression::Trailing,
                                           TKeyCompression::Both));

}  // namespace
}  // namespace qm::engine::testing
