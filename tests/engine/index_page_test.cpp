/*
 * Checks index pages and the layouts they are stored in: capacities, descriptor and header images,
 * encoding and decoding, undo, searches and compressed leaves. Many page tests follow one path:
 * MakePage builds a page from ascending IDs, Encoded turns it into a block, and Decode reads a
 * block back or refuses it. Comparing blocks byte for byte shows that an undo or a round trip lost
 * nothing. Entries count from 1, position 0 stands before the first, and edits such as
 * SetCurrentCount act on the current entry, so the position has to be set before them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/byte_order.h"
#include "engine/index_header.h"
#include "engine/leaf_compression.h"
#include "engine/page.h"
#include "index_test_fixture.h"

namespace qm::engine::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct CapacityCase {
    std::size_t keyLength;
    int leaf;
    int branch;
};

class PageCapacityTest : public ::testing::TestWithParam<CapacityCase> {};

// A stored leaf entry is the key and a 4-byte reference, and a branch entry has a 4-byte count
// more; 2 spare bytes come on top. The figures fit 4083 bytes for entries: for key length 5, 4083
// / 11 gives 371 and 4083 / 15 gives 272; for 108, 4083 / 114 gives 35 and 4083 / 118 gives 34.
TEST_P(PageCapacityTest, ReservesTwoBytesMorePerEntryThanStored) {
    EXPECT_EQ(LeafCapacity(GetParam().keyLength), GetParam().leaf);
    EXPECT_EQ(BranchCapacity(GetParam().keyLength), GetParam().branch);
}

INSTANTIATE_TEST_SUITE_P(KeyLengthsOfTheDocumentTables, PageCapacityTest,
                         ::testing::Values(CapacityCase{5, 371, 272}, CapacityCase{108, 35, 34},
                                           CapacityCase{410, 9, 9}));

TEST(IndexDescriptorImage, FieldsSitAtTheirOffsetsAndReadBack) {
    TIndexDescriptor d;
    d.Name = "index";
    d.KeyLength = 108;
    d.Descending = true;
    d.CaseInsensitive = true;
    d.Unique = true;
    d.Compression = 2;
    d.FieldCount = 2;
    d.FieldDescending.fill(true);
    d.FieldNumbers[0] = 2;
    d.FieldNumbers[1] = 3;
    d.RootPage = 8192;
    d.FreePage = 12288;
    std::array<std::uint8_t, kIndexDescriptorSize> image{};
    d.EncodeTo(image);

    EXPECT_EQ(image[0], 5);
    EXPECT_EQ(std::string(image.begin() + 1, image.begin() + 6), "index");
    EXPECT_EQ(image[6], 0);
    EXPECT_EQ(GetLittleEndian<std::uint16_t>(&image[31]), 108);
    EXPECT_EQ(Bytes(image.begin() + 33, image.begin() + 38), (Bytes{1, 1, 1, 2, 2}));
    EXPECT_EQ(Bytes(image.begin() + 38, image.begin() + 54), Bytes(16, 1));
    // Field numbers take two bytes each from offset 54 on, so 16 of them end at 86, where the root
    // page begins. Numbers not set stay 0.
    EXPECT_EQ(GetLittleEndian<std::int16_t>(&image[54]), 2);
    EXPECT_EQ(GetLittleEndian<std::int16_t>(&image[56]), 3);
    EXPECT_EQ(GetLittleEndian<std::int16_t>(&image[58]), 0);
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&image[86]), 8192);
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&image[90]), 12288);
    EXPECT_EQ(Bytes(image.begin() + 94, image.end()), Bytes(26, 0));
    EXPECT_EQ(TIndexDescriptor::DecodeFrom(image), d);
}

// A length of 200 reaches far past the name's field, so the decoder gives no name instead of
// taking in the bytes that follow.
TEST(IndexDescriptorImage, NameOverrunningItsFieldReadsAsEmpty) {
    std::array<std::uint8_t, kIndexDescriptorSize> image{};
    image[0] = 200;
    image[1] = 'x';
    EXPECT_EQ(TIndexDescriptor::DecodeFrom(image).Name, "");
}

TEST(IndexHeaderImage, FreshHeaderHoldsOnlyTheRecordStateIndex) {
    std::array<std::uint8_t, kIndexBlockSize> image{};
    TIndexHeader::Fresh().EncodeTo(image, true);
    EXPECT_EQ(image[8], 4);
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&image[9]), 4096);
    EXPECT_EQ(image[13], 0);
    // The descriptors follow 14 header bytes and take 120 bytes each; this index has number 31, so
    // it starts at 14 + 31 * 120 = 3734.
    const std::size_t recordState = 14 + 31 * 120;
    EXPECT_EQ(image[recordState], 11);
    EXPECT_EQ(std::string(image.begin() + recordState + 1, image.begin() + recordState + 12),
              "Sys Deleted");
    EXPECT_EQ(GetLittleEndian<std::uint16_t>(&image[recordState + 31]), 5);
    EXPECT_EQ(image[recordState + 35], 0) << "not unique, and no tail either";
    EXPECT_EQ(image[3979], 1);
    // Counting nonzero bytes catches a stray value anywhere in the block. 4096 has a single
    // nonzero byte, the name has 12 with its length byte, and the last 1 of the sum is the byte at
    // 3979, which gives 16.
    std::size_t nonZero = 0;
    for (const std::uint8_t b : image)
        nonZero += b != 0;
    EXPECT_EQ(nonZero, 1 + 1 + 12 + 1 + 1u) << "version, offset, name and key length only";
    EXPECT_EQ(TIndexHeader::DecodeFrom(image), TIndexHeader::Fresh());
}

class PageImageTest : public ::testing::Test {
protected:
    // Each insert goes after the current entry and makes the new one current, which is why the
    // reference and count set next belong to it. Nothing here sorts, so `ids` have to ascend. ID 3
    // gets reference 30 and, on a branch, count 4.
    TPage MakePage(TPageType type, const std::vector<std::int32_t>& ids,
                   TKeyCompression compression = TKeyCompression::None) {
        TPage page;
        page.SetUp(0, MakeDescriptor(5, true, "", compression), 8192);
        page.SetType(type);
        page.SetCurrentPosition(0);
        for (const std::int32_t id : ids) {
            page.InsertAfterCurrent(IntegerKey(id).data());
            page.SetCurrentReference(id * 10);
            if (!page.IsLeaf())
                page.SetCurrentCount(id + 1);
        }
        return page;
    }

    static Bytes Encoded(const TPage& page) {
        Bytes image(kIndexBlockSize);
        EXPECT_TRUE(page.EncodePage(
            std::span<std::uint8_t, kIndexBlockSize>(image.data(), kIndexBlockSize)));
        return image;
    }

    static bool Decode(TPage& page, Bytes image) {
        return page.DecodePage(
            std::span<const std::uint8_t, kIndexBlockSize>(image.data(), kIndexBlockSize));
    }
};

TEST_F(PageImageTest, BranchEntriesCarryChildAndSubtreeCount) {
    TPage page = MakePage(TPageType::Branch, {3, 7});
    page.SetPrevious(4096);
    page.SetNext(12288);
    const Bytes image = Encoded(page);
    // 13 header bytes, then 13 bytes per entry: 5 of key, 4 of child page and 4 of subtree count.
    // The second entry's count therefore starts at 13 + 13 + 9.
    const Bytes start = {1,    2,    0, 0x00, 0x10, 0,  0, 0x00, 0x30, 0, 0, 0, 0,
                         0x01, 0x80, 0, 0,    3,    30, 0, 0,    0,    4, 0, 0, 0};
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 26), start);
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&image[13 + 13 + 9]), 8);
    EXPECT_EQ(Bytes(image.begin() + 13 + 26, image.end()), Bytes(kIndexBlockSize - 39, 0));

    TPage decoded;
    decoded.SetUp(0, MakeDescriptor(5, true), 8192);
    ASSERT_TRUE(Decode(decoded, image));
    EXPECT_EQ(decoded.Type(), TPageType::Branch);
    EXPECT_EQ(decoded.Previous(), 4096);
    EXPECT_EQ(decoded.Next(), 12288);
    ASSERT_EQ(decoded.Count(), 2);
    EXPECT_EQ(decoded.Reference(2), 70);
    EXPECT_EQ(decoded.SubtreeCount(2), 8);
    EXPECT_EQ(decoded.SubtreeTotal(), 12);
    EXPECT_EQ(decoded.KeysBefore(2), 4);
    EXPECT_EQ(Encoded(decoded), image);
}

// A change keeps what a page held before its first edit, and undoing it
// puts that back whatever edits followed: each case starts with a count
// set on a branch of five entries, which is noted rather than copied.
TEST_F(PageImageTest, UndoPutsBackABranchWhateverFollowedItsFirstCount) {
    // Each case runs after the count of entry 3 was set to 42. The second case sets that count
    // once more, to 41. Removing or inserting before entry 3 moves it to position 2 or 4, so
    // writing the old count back at position 3 would hit another entry.
    const std::vector<std::pair<const char*, std::function<void(TPage&)>>> cases = {
        {"nothing else", [](TPage&) {}},
        {"the same count again",
         [](TPage& page) { page.SetCurrentCount(page.SubtreeCount(3) - 1); }},
        {"another entry's count",
         [](TPage& page) {
             page.SetCurrentPosition(5);
             page.SetCurrentCount(99);
         }},
        {"the same entry's key", [](TPage& page) { page.ReplaceCurrentKey(IntegerKey(4).data()); }},
        {"the same entry's child", [](TPage& page) { page.SetCurrentReference(1234); }},
        {"removing the counted entry", [](TPage& page) { page.RemoveCurrentEntry(); }},
        {"removing an entry before it",
         [](TPage& page) {
             page.SetCurrentPosition(1);
             page.RemoveCurrentEntry();
         }},
        {"inserting an entry before it",
         [](TPage& page) {
             page.SetCurrentPosition(1);
             page.InsertAfterCurrent(IntegerKey(2).data());
             page.SetCurrentCount(7);
         }},
        {"moving entries to a neighbour",
         [](TPage& page) {
             TPage neighbour;
             neighbour.SetUp(0, MakeDescriptor(5, true), 12288);
             neighbour.SetType(TPageType::Branch);
             page.MoveTailTo(neighbour, 3);
         }},
    };
    for (const auto& [what, follow] : cases) {
        SCOPED_TRACE(what);
        TPage page = MakePage(TPageType::Branch, {1, 3, 5, 7, 9});
        const Bytes original = Encoded(page);
        // KeepBefore has to come before the first edit, and `before` stays alive until
        // RevertToKept has put the old content back.
        TPage before;
        page.KeepBefore(before);
        page.SetCurrentPosition(3);
        page.SetCurrentCount(42);
        follow(page);
        page.RevertToKept();
        EXPECT_EQ(Encoded(page), original);
        EXPECT_EQ(page.SubtreeCount(3), 6);
    }
}

// Whatever run of edits a change makes to a branch and its neighbour
// (entries put in and taken out, counts, children and keys overwritten,
// entries moved either way between them, a page emptied), undoing it gives
// back both pages as they were, byte for byte.
TEST_F(PageImageTest, UndoPutsBackAnyRunOfEditsOnAPageAndItsNeighbour) {
    std::mt19937 random(7);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::int32_t> ids;
        // The limit is drawn anew on each pass. The first pass always succeeds and a 31st never
        // can, so the page has 1 to 30 entries.
        for (int i = 0; i < pick(1, 30); ++i)
            ids.push_back(i * 2 + 1);
        TPage page = MakePage(TPageType::Branch, ids);
        TPage neighbour = MakePage(TPageType::Branch, {101, 103});
        const Bytes original = Encoded(page);
        const Bytes neighbourOriginal = Encoded(neighbour);
        TPage before;
        TPage neighbourBefore;
        page.KeepBefore(before);
        neighbour.KeepBefore(neighbourBefore);
        for (int edit = pick(1, 12); edit > 0; --edit) {
            TPage& target = pick(0, 3) == 0 ? neighbour : page;
            TPage& other = &target == &page ? neighbour : page;
            // An empty page has no entry to choose, and pick(1, 0) would be an invalid range, so
            // it gets an entry first. Position 0 is the only place to insert.
            if (target.Count() == 0) {
                target.SetCurrentPosition(0);
                target.InsertAfterCurrent(IntegerKey(pick(0, 200)).data());
                continue;
            }
            target.SetCurrentPosition(pick(1, target.Count()));
            // The edits take no care of key order, which does not matter here: nothing searches
            // the pages, and only their bytes are compared. Twelve edits on at most 32 entries
            // stay far below the 272 a branch of this key length holds.
            switch (pick(0, 7)) {
                case 0:
                    target.InsertAfterCurrent(IntegerKey(pick(0, 200)).data());
                    target.SetCurrentCount(pick(1, 50));
                    break;
                case 1:
                    target.RemoveCurrentEntry();
                    break;
                case 2:
                    target.SetCurrentCount(pick(1, 50));
                    break;
                case 3:
                    target.SetCurrentReference(pick(1, 5000));
                    break;
                case 4:
                    target.ReplaceCurrentKey(IntegerKey(pick(0, 200)).data());
                    break;
                case 5:
                    target.MoveTailTo(other, pick(1, target.Count()));
                    break;
                case 6:
                    target.MoveHeadTo(other, pick(1, target.Count()));
                    break;
                default:
                    target.RemoveAllEntries();
                    break;
            }
        }
        page.RevertToKept();
        neighbour.RevertToKept();
        ASSERT_EQ(Encoded(page), original);
        ASSERT_EQ(Encoded(neighbour), neighbourOriginal);
    }
}

TEST_F(PageImageTest, FreedPageKeepsOnlyItsTypeAndChainLink) {
    TPage page = MakePage(TPageType::Leaf, {1, 2, 3});
    page.RemoveAllEntries();
    page.SetPrevious(0);
    page.SetNext(20480);
    page.SetFreed(true);
    Bytes expected(kIndexBlockSize, 0);
    expected[0] = 2;
    PutLittleEndian<std::int32_t>(&expected[7], 20480);
    EXPECT_EQ(Encoded(page), expected);
}

struct DamagedPage {
    const char* what;
    std::size_t at;
    Bytes bytes;
};

class DamagedPageTest : public PageImageTest, public ::testing::WithParamInterface<DamagedPage> {};

TEST_P(DamagedPageTest, IsRefusedAndLeftEmpty) {
    TPage source = MakePage(TPageType::Leaf, {1, 2, 3});
    Bytes image = Encoded(source);
    std::copy(GetParam().bytes.begin(), GetParam().bytes.end(), image.begin() + GetParam().at);
    TPage page;
    page.SetUp(0, MakeDescriptor(5, true), 8192);
    EXPECT_FALSE(Decode(page, image)) << GetParam().what;
    // The three entries still lie undamaged in the image, yet a refused page may show none of
    // them.
    EXPECT_EQ(page.Count(), 0);
}

// The counts are each one too many: 0x0174 is 372 where a leaf holds 371, and 0x0111 is 273 where
// a branch holds 272. The last case also changes the type to branch.
INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedPageTest,
    ::testing::Values(DamagedPage{"unknown page type", 0, {4}},
                      DamagedPage{"leaf count beyond capacity", 1, {0x74, 0x01}},
                      DamagedPage{"branch count beyond capacity", 0, {1, 0x11, 0x01}}));

TEST_F(PageImageTest, DamagedCompressedLeafIsRefused) {
    TPage source = MakePage(TPageType::Leaf, {1, 2, 3}, TKeyCompression::Leading);
    const Bytes good = Encoded(source);
    const auto size = GetLittleEndian<std::uint16_t>(&good[11]);
    TPage page;
    page.SetUp(0, MakeDescriptor(5, true, "", TKeyCompression::Leading), 8192);
    ASSERT_TRUE(Decode(page, good));
    ASSERT_EQ(page.Count(), 3);

    // The size at offset 11 has to match what the three entries take: one byte less or more is
    // refused, and so is 4084, one more than the 4083 bytes that capacities are reckoned with.
    for (const std::uint16_t badSize :
         {static_cast<std::uint16_t>(size - 1), static_cast<std::uint16_t>(size + 1),
          static_cast<std::uint16_t>(4084)}) {
        Bytes image = good;
        PutLittleEndian(&image[11], badSize);
        EXPECT_FALSE(Decode(page, image)) << "encoded size " << badSize;
    }
    Bytes image = good;
    PutLittleEndian<std::uint16_t>(&image[1], 700);
    EXPECT_FALSE(Decode(page, image)) << "more entries than the bytes can hold";
    image = good;
    // The first entry takes 2 bytes of count, 5 of key and 4 of reference, so the second starts 11
    // bytes on. It now claims 6 bytes in common with a key of 5.
    PutLittleEndian<std::uint16_t>(&image[13 + 11], 6);
    EXPECT_FALSE(Decode(page, image)) << "leading count beyond the key";
}

// Expected results for one key searched on a page with 10, 20 and 30. Positions count from 1;
// insertionPoint alone may be 0, as a new entry can go before the first.
struct SearchCase {
    std::int32_t key;
    bool leaf;
    int exact;
    bool matched;
    int insertionPoint;
    int lowerBound;
    int upperBound;
};

class PageSearchTest : public PageImageTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(PageSearchTest, FindsThePositionOfEachVariant) {
    const SearchCase& c = GetParam();
    const TPage page = MakePage(c.leaf ? TPageType::Leaf : TPageType::Branch, {10, 20, 30});
    const TKeyOrder order = KeyOrderFor(MakeDescriptor(5, true));
    const Bytes key = IntegerKey(c.key);
    // Starts as the opposite of what is expected, so that FindExact has to set it.
    bool matched = !c.matched;
    EXPECT_EQ(page.FindExact(key.data(), order, matched), c.exact);
    EXPECT_EQ(matched, c.matched);
    EXPECT_EQ(page.FindInsertionPoint(key.data(), order), c.insertionPoint);
    EXPECT_EQ(page.FindLowerBound(key.data(), order), c.lowerBound);
    EXPECT_EQ(page.FindUpperBound(key.data(), order), c.upperBound);
}

// For 15, a leaf gives entry 1 as the last not above, 1 as the insertion point because one key is
// below, and entry 2 as the lower bound. A branch gives entry 1 as the lower bound, and it reports
// no match even for 20, which it has. Apart from the insertion point, 5 and 35 end at entries 1
// and 3.
INSTANTIATE_TEST_SUITE_P(KeysAroundTenTwentyThirty, PageSearchTest,
                         ::testing::Values(SearchCase{5, true, 1, false, 0, 1, 1},
                                           SearchCase{10, true, 1, true, 0, 1, 1},
                                           SearchCase{15, true, 1, false, 1, 2, 1},
                                           SearchCase{30, true, 3, true, 2, 3, 3},
                                           SearchCase{35, true, 3, false, 3, 3, 3},
                                           SearchCase{5, false, 1, false, 0, 1, 1},
                                           SearchCase{15, false, 1, false, 1, 1, 1},
                                           SearchCase{20, false, 2, false, 1, 2, 2},
                                           SearchCase{35, false, 3, false, 3, 3, 3}));

// A leaf of a long compound key: its keys share their first fields and part
// of the next, as topics and sources do, and searches compare only what
// follows the shared bytes. Every search must still agree with comparing
// whole keys, for probes that part from the page's keys inside the shared
// bytes as well as after them, in both index orders.
TEST_F(PageImageTest, SearchesOfKeysSharingALongPrefixAgreeWithWholeKeyOrder) {
    constexpr std::size_t kLength = 200;
    const auto key = [](std::uint8_t field, std::uint8_t first, std::uint8_t second) {
        Bytes k(kLength, 'p');
        k[100] = field;
        k[150] = first;
        k[151] = second;
        return k;
    };
    std::vector<Bytes> stored;
    for (std::uint8_t i = 0; i < 9; ++i)
        stored.push_back(key('m', static_cast<std::uint8_t>('b' + 2 * i), 'm'));
    // Besides the stored keys, probes fall around and between them: a, c, up to s at byte 150 lie
    // around the stored b, d, up to r; a and z at byte 151 lie just below and above a stored key
    // with m there; a and z at byte 100 part from all stored keys within the shared bytes.
    std::vector<Bytes> probes = stored;
    for (std::uint8_t i = 0; i <= 9; ++i)
        probes.push_back(key('m', static_cast<std::uint8_t>('a' + 2 * i), 'm'));
    for (const Bytes& k : stored) {
        probes.push_back(key('m', k[150], 'a'));
        probes.push_back(key('m', k[150], 'z'));
    }
    probes.push_back(key('a', 'k', 'm'));
    probes.push_back(key('z', 'k', 'm'));

    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        const TKeyOrder order(kLength, descending);
        // The page keeps the order it is filled in, so the keys are sorted anew for each
        // direction.
        std::sort(stored.begin(), stored.end(),
                  [&](const Bytes& a, const Bytes& b) { return order(a.data(), b.data()) < 0; });
        TPage page;
        page.SetUp(0, MakeDescriptor(kLength, true), 8192);
        page.SetType(TPageType::Leaf);
        page.SetCurrentPosition(0);
        for (std::size_t i = 0; i < stored.size(); ++i) {
            page.InsertAfterCurrent(stored[i].data());
            page.SetCurrentReference(static_cast<std::int32_t>(i + 1));
        }
        for (const Bytes& probe : probes) {
            // A plain count over whole keys is the reference. In ascending order, the probe with c
            // at byte 150 has one key below and one not above, so entry 1 is the last not above
            // and there is no match; for the stored key with d the counts are 1 and 2, which means
            // a match at entry 2.
            int below = 0;
            int notAbove = 0;
            for (const Bytes& k : stored) {
                below += order(k.data(), probe.data()) < 0 ? 1 : 0;
                notAbove += order(k.data(), probe.data()) <= 0 ? 1 : 0;
            }
            SCOPED_TRACE(std::string(probe.begin() + 100, probe.begin() + 101) +
                         std::string(probe.begin() + 150, probe.begin() + 152));
            bool matched = false;
            EXPECT_EQ(page.FindExact(probe.data(), order, matched), std::max(notAbove, 1));
            EXPECT_EQ(matched, notAbove > below);
            EXPECT_EQ(page.FindInsertionPoint(probe.data(), order), below);
            EXPECT_EQ(page.FindUpperBound(probe.data(), order), std::max(notAbove, 1));
        }
    }
}

// Two keys of a non-unique index of key length 8: a 4-byte field part,
// then the tail.
const Bytes kFirstKey = {0x01, 0x41, 0x00, 0x00, 0x80, 0x00, 0x00, 0x01};
const Bytes kSecondKey = {0x01, 0x41, 0x42, 0x00, 0x80, 0x00, 0x00, 0x02};

struct CompressionCase {
    TKeyCompression mode;
    Bytes image;
};

class LeafCompressionTest : public ::testing::TestWithParam<CompressionCase> {};

TEST_P(LeafCompressionTest, PacksEntriesAsLaidDownAndReadsThemBack) {
    const TLeafFormat format{GetParam().mode, 8, false};
    Bytes keys = kFirstKey;
    keys.insert(keys.end(), kSecondKey.begin(), kSecondKey.end());
    const std::int32_t references[] = {1, 2};
    ASSERT_EQ(CompressedEntriesSize(format, keys.data(), 2), GetParam().image.size());
    Bytes image(GetParam().image.size());
    ASSERT_TRUE(EncodeCompressedEntries(format, keys.data(), references, 2, image));
    EXPECT_EQ(image, GetParam().image);

    Bytes decodedKeys(16);
    std::int32_t decodedReferences[2] = {};
    ASSERT_TRUE(DecodeCompressedEntries(format, image, 2, decodedKeys.data(), decodedReferences));
    EXPECT_EQ(decodedKeys, keys);
    EXPECT_EQ(decodedReferences[1], 2);

    Bytes tooSmall(image.size() - 1);
    // With one byte too few, both directions refuse instead of running over the end.
    EXPECT_FALSE(EncodeCompressedEntries(format, keys.data(), references, 2, tooSmall));
    EXPECT_FALSE(DecodeCompressedEntries(format, std::span(image).first(image.size() - 1), 2,
                                         decodedKeys.data(), decodedReferences));
}

// An entry is 2 bytes of counts, what is left of the key and a 4-byte reference. The keys share 2
// leading bytes, and their field parts end in 2 zeros and 1; the tail is stored whole. So Leading
// takes 14 + 12 bytes, Trailing 12 + 13 and Both 12 + 11.
INSTANTIATE_TEST_SUITE_P(
    Modes, LeafCompressionTest,
    ::testing::Values(CompressionCase{TKeyCompression::Leading,
                                      {0, 0, 1,    0x41, 0,    0, 0x80, 0, 0, 1, 1, 0, 0, 0,  //
                                       2, 0, 0x42, 0,    0x80, 0, 0,    2, 2, 0, 0, 0}},
                      CompressionCase{TKeyCompression::Trailing,
                                      {2, 0, 1, 0x41, 0x80, 0,    0, 1, 1, 0, 0, 0,  //
                                       1, 0, 1, 0x41, 0x42, 0x80, 0, 0, 2, 2, 0, 0, 0}},
                      CompressionCase{TKeyCompression::Both,
                                      {0, 2, 1,    0x41, 0x80, 0, 0, 1, 1, 0, 0, 0,  //
                                       2, 1, 0x42, 0x80, 0,    0, 2, 2, 0, 0, 0}}));

TEST(LeafCompression, BothEndsLeavesShortRestsWhole) {
    // After 4 shared bytes only 4 remain, too few to drop trailing zeros.
    const TLeafFormat format{TKeyCompression::Both, 8, true};
    const Bytes previous = {1, 2, 3, 4, 9, 9, 0, 0};
    const Bytes key = {1, 2, 3, 4, 5, 0, 0, 0};
    // The 6 are 2 bytes of counts and the 4-byte reference. With its three zeros kept, the entry
    // takes 10 bytes. As a first entry, with no previous key, it shares nothing, so its 8 bytes
    // are long enough to drop the 3 zeros, and it takes 11.
    EXPECT_EQ(CompressedEntrySize(format, previous.data(), key.data()), 8u - 4 + 6);
    EXPECT_EQ(CompressedEntrySize(format, nullptr, key.data()), 8u - 3 + 6);
}

}  // namespace
}  // namespace qm::engine::testing
