/*
 * Exercises an index file both through its methods and through its raw bytes: header writing,
 * index definitions, the page cache, damaged input and enciphered storage. A typical test builds
 * an index in the fixture's file_, flushes the pages, writes the header, then inspects the bytes
 * or overwrites some at a known offset. After an overwrite the header has to be reread, and cached
 * pages dropped if a page was touched, before the damage shows. The offsets rest on a 4096-byte
 * header block, with 120-byte descriptors from byte 14, followed by 4096-byte pages.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "index_test_fixture.h"

namespace qm::engine::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes the first block of a file image. The fixed-size span is built from a bare pointer and
// takes no length from the vector, so bytes must hold at least kIndexBlockSize bytes.
TIndexHeader HeaderInFile(IndexFileTest& test, const Bytes& bytes) {
    (void)test;
    return TIndexHeader::DecodeFrom(
        std::span<const std::uint8_t, kIndexBlockSize>(bytes.data(), kIndexBlockSize));
}

// Over the three calls the change counter goes 1, 1, 2: the middle call finds nothing changed and
// writes nothing. Byte 3979 tells the two kinds of write apart, 1 for a changed header and 0 for
// one written only because it was forced.
TEST_F(IndexFileTest, HeaderIsWrittenWhenChangedOrForced) {
    file_.WriteIndexHeader(false);
    Bytes bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 4096u) << "a new index file is its header alone";
    EXPECT_EQ(HeaderInFile(*this, bytes).ChangeCounter, 1);
    EXPECT_EQ(bytes[3979], 1) << "written because it changed";

    file_.WriteIndexHeader(false);
    EXPECT_EQ(HeaderInFile(*this, FileBytes()).ChangeCounter, 1) << "nothing changed";

    file_.WriteIndexHeader(true);
    bytes = FileBytes();
    EXPECT_EQ(HeaderInFile(*this, bytes).ChangeCounter, 2);
    EXPECT_EQ(bytes[3979], 0) << "written only because forced";
}

// IndexHeaderChanged does more than compare. When the file holds a newer header it also loads it,
// which is how other learns of root page 4096 without a ReadIndexHeader call. Loading must not
// mark other's own header as changed, and the second question answers no because the first one
// caught up.
TEST_F(IndexFileTest, AnotherOpenerNoticesAWrittenHeader) {
    file_.WriteIndexHeader(true);
    file_.CloseIndexFile();
    file_.OpenIndexFile();
    TIndexFile other(list_);
    other.SetFileName("test.IDX");
    other.OpenIndexFile();
    EXPECT_FALSE(other.IndexHeaderChanged());

    file_.DefinePrimaryIndex(MakeDescriptor(5, true));
    Tree(0).InsertKey(IntegerKey(1).data(), 1);
    // Pages go out before the header, so by the time another opener can read root page 4096 from
    // the header, that page is already in the file.
    file_.FlushPages();
    file_.WriteIndexHeader(false);
    EXPECT_TRUE(other.IndexHeaderChanged());
    EXPECT_EQ(other.RootPage(0), 4096);
    EXPECT_FALSE(other.HeaderChanged());
    EXPECT_FALSE(other.IndexHeaderChanged());
}

TEST_F(IndexFileTest, OpeningRefusesAShortHeaderOrTooManySecondaryIndexes) {
    file_.WriteIndexHeader(true);
    Bytes bytes = FileBytes();
    // Byte 13 of the header is the number of secondary indexes. Reading accepts up to 32 and
    // refuses 33, a wider bound than the 30 that AddSecondaryIndex keeps to.
    bytes[13] = 33;
    file_.WriteAt(0, bytes.data(), 4096);
    EXPECT_EQ(RaisedCode([&] { file_.ReadIndexHeader(); }), kHeaderCorrupt);
    bytes[13] = 32;
    file_.WriteAt(0, bytes.data(), 4096);
    EXPECT_EQ(RaisedCode([&] { file_.ReadIndexHeader(); }), 0);

    TIndexFile shortFile(list_);
    shortFile.SetFileName("short.IDX");
    shortFile.CreateIndexFile();
    // Only 100 of the 4096 header bytes exist, so both a direct read and a later open have to fail
    // on length, whatever the bytes say.
    shortFile.WriteAt(0, bytes.data(), 100);
    EXPECT_EQ(RaisedCode([&] { shortFile.ReadIndexHeader(); }), kHeaderCorrupt);
    shortFile.CloseIndexFile();
    EXPECT_EQ(RaisedCode([&] { shortFile.OpenIndexFile(); }), kHeaderCorrupt);
    EXPECT_FALSE(shortFile.IsOpen()) << "a failed open leaves the file closed";
}

// Members not set here, such as Descending, keep their defaults, so a test that needs them changes
// the returned definition.
TIndexDefinition Definition(std::string name, std::vector<std::int16_t> fields,
                            bool unique = false) {
    TIndexDefinition d;
    d.Name = std::move(name);
    d.FieldNumbers = std::move(fields);
    d.Unique = unique;
    return d;
}

// Completing a definition settles what the caller may leave open. A primary index loses its name
// and becomes unique even though the definition says neither, and a secondary name is trimmed of
// blanks. The root page stays 0, meaning that no tree exists yet.
TEST(IndexDefinition, TopicsIndexesAreCompletedAsStored) {
    const std::vector<FieldDescriptor> fields = TopicFields();
    const TIndexDescriptor primary =
        CompleteIndexDescriptor(Definition("ignored", {1}), true, fields, {}, "cat.dat");
    EXPECT_EQ(primary.Name, "");
    EXPECT_TRUE(primary.Unique);
    EXPECT_EQ(primary.KeyLength, 5);
    EXPECT_EQ(primary.FieldCount, 1);

    TIndexDefinition secondary = Definition("  index ", {2, 3});
    secondary.Descending = true;
    const TIndexDescriptor d = CompleteIndexDescriptor(secondary, false, fields, {}, "cat.dat");
    EXPECT_EQ(d.Name, "index");
    EXPECT_EQ(d.KeyLength, 108);
    EXPECT_FALSE(d.Unique);
    EXPECT_EQ(d.FieldCount, 2);
    EXPECT_EQ(d.FieldNumbers[1], 3);
    // Field numbers fill the array from the front, and 0 marks the places after the last key
    // field.
    EXPECT_EQ(d.FieldNumbers[2], 0);
    EXPECT_TRUE(d.FieldDescending[15]) << "every per-field flag follows the index's";
    EXPECT_EQ(d.RootPage, 0);

    // A primary definition without fields is no error: it yields an empty descriptor, the form in
    // which a table without a primary index is stored.
    EXPECT_EQ(CompleteIndexDescriptor(Definition("", {}), true, fields, {}, "cat.dat"),
              TIndexDescriptor{});
}

// One definition that must be refused, with the expected error code and a fragment that the
// message has to contain. The fragment is either the quoted name or number at fault or the file
// name passed to CompleteIndexDescriptor.
struct BadDefinition {
    const char* what;
    TIndexDefinition definition;
    bool primary;
    std::uint16_t code;
    const char* message;
};

class BadIndexDefinitionTest : public ::testing::TestWithParam<BadDefinition> {};

// The earlier names hold just "index", which only the name-in-use case collides with. The other
// cases therefore fail for their own fault. Reaching ADD_FAILURE means that the definition was
// accepted.
TEST_P(BadIndexDefinitionTest, IsRefusedWithItsCode) {
    const std::vector<FieldDescriptor> fields = ArticleFields();
    const std::vector<std::string> earlier = {"index"};
    try {
        CompleteIndexDescriptor(GetParam().definition, GetParam().primary, fields, earlier,
                                "data.dat");
        ADD_FAILURE() << GetParam().what << " was accepted";
    } catch (const EEngineError& error) {
        EXPECT_EQ(error.ErrorCode(), GetParam().code) << GetParam().what;
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
}

// Names are trimmed before they are judged: two blanks count as a missing name, and " INDEX" is
// reported as 'INDEX' and matches "index" without regard to case. A primary index has no name of
// its own, so its message says 'Primary'. The last case gives 17 fields, one more than a
// descriptor has room for.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadIndexDefinitionTest,
    ::testing::Values(
        BadDefinition{"empty name", Definition("  ", {2}), false, kMissingIndexName, "data.dat"},
        BadDefinition{"digit first", Definition("1st", {2}), false, kInvalidIndexName,
                      "name '1st'"},
        BadDefinition{"name in use", Definition(" INDEX", {2}), false, kIndexExists,
                      "index 'INDEX' already"},
        BadDefinition{"unknown field", Definition("other", {2, 9}), false, kInvalidIndexField,
                      "number '9' specified in index 'other'"},
        BadDefinition{"blob in the primary", Definition("", {3}), true, kInvalidIndexFieldType,
                      "index 'Primary'"},
        BadDefinition{"key over 524 bytes", Definition("long", {4, 5, 6}), false, kInvalidKeySize,
                      "index 'long'"},
        BadDefinition{"17 fields", Definition("many", std::vector<std::int16_t>(17, 2)), false,
                      kIndexLimits, "data.dat"}));

TEST_F(IndexFileTest, DefinitionsAreStoredWithTheirLimits) {
    // The refused descriptor must leave slot 0 untouched. Otherwise the next DefinePrimaryIndex
    // call would fail with kPrimaryExists instead of storing its descriptor.
    EXPECT_EQ(RaisedCode([&] {
                  TIndexDescriptor d = MakeDescriptor(5, false, "name");
                  d.FieldCount = 17;
                  file_.DefinePrimaryIndex(d);
              }),
              kIndexLimits);
    file_.DefinePrimaryIndex(MakeDescriptor(5, false, "name"));
    EXPECT_EQ(file_.Descriptor(0).Name, "");
    EXPECT_TRUE(file_.Descriptor(0).Unique);
    EXPECT_EQ(RaisedCode([&] { file_.DefinePrimaryIndex(MakeDescriptor(5, true)); }),
              kPrimaryExists);

    // Slot 0 is the primary index and slots 1 to 30 take the secondary ones. A 31st would land on
    // the record state index, whose descriptor sits in slot 31, so it is refused and that
    // descriptor must still carry its name.
    for (int i = 1; i <= 30; ++i)
        file_.AddSecondaryIndex(MakeDescriptor(6, false, "i" + std::to_string(i)));
    EXPECT_EQ(file_.SecondaryIndexCount(), 30);
    EXPECT_EQ(RaisedCode([&] { file_.AddSecondaryIndex(MakeDescriptor(6, false, "more")); }),
              kIndexLimits);
    EXPECT_EQ(file_.Descriptor(kRecordStateIndex).Name, "Sys Deleted") << "left in place";
}

// Names are trimmed but keep their case when stored, while the comparison ignores case: " Index "
// is stored as "Index", and a later "index" counts as a duplicate. An empty name is refused here
// too, not only when a definition is completed.
TEST_F(IndexFileTest, AddingChecksNamesAgainstTheStoredOnes) {
    file_.AddSecondaryIndex(MakeDescriptor(6, false, " Index "));
    EXPECT_EQ(file_.Descriptor(1).Name, "Index");
    EXPECT_EQ(RaisedCode([&] { file_.AddSecondaryIndex(MakeDescriptor(6, false, "index")); }),
              kIndexExists);
    EXPECT_EQ(RaisedCode([&] { file_.AddSecondaryIndex(MakeDescriptor(6, false, "")); }),
              kMissingIndexName);
}

TEST_F(IndexFileTest, TableWithoutPrimaryIndexKeepsDescriptorZeroEmpty) {
    TIndexDescriptor none;
    file_.DefinePrimaryIndex(none);
    EXPECT_TRUE(file_.NoPrimaryIndex());
    EXPECT_EQ(file_.Descriptor(0), TIndexDescriptor{});
}

// Index numbers are positions, so removing number 2 turns number 3 into number 2, and callers that
// kept the old number must adjust. The root page has to move with its descriptor, and the vacated
// slot 3 is cleared. Afterwards number 3 is out of range, while number 0 is refused with a code of
// its own.
TEST_F(IndexFileTest, RemovingASecondaryIndexMovesTheLaterOnesDown) {
    file_.DefinePrimaryIndex(MakeDescriptor(5, true));
    for (const char* name : {"a", "b", "c"})
        file_.AddSecondaryIndex(MakeDescriptor(6, false, name));
    // The test does not flush this key before the removal, so a page that exists only in the cache
    // must also still be found under the new index number.
    Tree(3).InsertKey(Bytes{1, 2, 3, 4, 5, 6}.data(), 7);
    file_.RemoveSecondaryIndex(2);
    EXPECT_EQ(file_.SecondaryIndexCount(), 2);
    EXPECT_EQ(file_.Descriptor(1).Name, "a");
    EXPECT_EQ(file_.Descriptor(2).Name, "c");
    EXPECT_EQ(file_.Descriptor(3), TIndexDescriptor{});
    EXPECT_EQ(Tree(2).FindKey(Bytes{1, 2, 3, 4, 5, 6}.data(), TKeySearch::Exact).Ordinal, 1)
        << "the moved index keeps its tree";
    EXPECT_EQ(RaisedCode([&] { file_.RemoveSecondaryIndex(0); }), kPrimaryRemoval);
    EXPECT_EQ(RaisedCode([&] { file_.RemoveSecondaryIndex(3); }), kIndexLimits);
}

// Emptying drops the pages, trees, free chains and record count but keeps the definitions. The
// file shrinks to its 4096-byte header, and the header is marked as changed and still has to be
// written.
TEST_F(IndexFileTest, EmptyingLeavesTheHeaderAloneAndStartsPagesAgain) {
    file_.DefinePrimaryIndex(MakeDescriptor(5, true));
    file_.AddSecondaryIndex(MakeDescriptor(5, true, "again"));
    for (int id = 1; id <= 1000; ++id) {
        Tree(0).InsertKey(IntegerKey(id).data(), id);
        Tree(1).InsertKey(IntegerKey(id).data(), id);
        file_.AddIndexRecord();
    }
    // Deleting half of the keys leaves index 1 with a free chain. The assertion on FreePage makes
    // sure there is one, since the check for 0 after emptying would otherwise prove nothing.
    for (int id = 1; id <= 500; ++id)
        Tree(1).DeleteKey(IntegerKey(id).data(), id);
    file_.FlushPages();
    ASSERT_NE(file_.Descriptor(1).FreePage, 0);

    file_.EmptyIndexFile();
    EXPECT_TRUE(file_.HeaderChanged());
    EXPECT_EQ(file_.FileLength(), 4096);
    EXPECT_EQ(file_.Header().NextPageOffset, 4096);
    EXPECT_EQ(file_.IndexRecordCount(), 0);
    for (const int index : {0, 1, kRecordStateIndex}) {
        EXPECT_EQ(file_.RootPage(index), 0);
        EXPECT_EQ(file_.Descriptor(index).FreePage, 0);
    }
    file_.FlushPages();
    EXPECT_EQ(file_.FileLength(), 4096) << "no cached page survives to be written";
    // Page offsets are shared by the indexes, not reserved for one of them: whichever index grows
    // first after emptying gets 4096, here index 1.
    Tree(1).InsertKey(IntegerKey(5).data(), 5);
    EXPECT_EQ(file_.RootPage(1), 4096);
    ExpectSound();
}

class PageCacheTest : public IndexFileTest {
protected:
    // Leaves 40 blank pages of index 0 in the file, at offsets 4096 to 163840, and nothing in the
    // cache. Flushing has to come before dropping, because the tests load these pages back from
    // the file.
    void SetUp() override {
        IndexFileTest::SetUp();
        // A cache of 15 pages per index, filled up by a few loads.
        file_.SetPageCacheCapacity(15);
        file_.DefinePrimaryIndex(MakeDescriptor(5, true));
        for (int i = 0; i < 40; ++i)
            file_.AllocatePage(0);
        file_.FlushPages();
        file_.DropPageCache();
    }

    // Page 0 starts at 4096 because the header takes the first block, so page 14 lies at 61440.
    static std::int32_t PageOffset(int i) { return 4096 * (i + 1); }
};

// A page has one object in the cache however often it is loaded, and its pin count is the number
// of references still held. Two separate copies could each be changed and then overwrite one
// another.
TEST_F(PageCacheTest, LoadingTheSamePageGivesTheSameObject) {
    TPageRef first = file_.LoadPage(0, PageOffset(3));
    TPageRef again = file_.LoadPage(0, PageOffset(3));
    EXPECT_EQ(first.Get(), again.Get());
    EXPECT_EQ(first->PinCount(), 2);
    again.Release();
    EXPECT_EQ(first->PinCount(), 1);
}

// The references returned here are dropped at once, so the pages are unpinned and may be replaced.
// Using page 0 again makes page 1 the oldest; loading page 20 takes over page 1, and loading page
// 21 takes over page 2. HoldsOffset must not count as a use, or the checks between the loads would
// change that order.
TEST_F(PageCacheTest, LeastRecentlyUsedCleanPageMakesRoom) {
    for (int i = 0; i < 15; ++i)
        file_.LoadPage(0, PageOffset(i));
    file_.LoadPage(0, PageOffset(0));
    file_.LoadPage(0, PageOffset(20));
    EXPECT_EQ(file_.PageCache().PageCount(0), 15);
    EXPECT_TRUE(file_.PageCache().HoldsOffset(PageOffset(0))) << "used again, so kept";
    EXPECT_FALSE(file_.PageCache().HoldsOffset(PageOffset(1))) << "least recently used";
    for (int i = 2; i < 15; ++i)
        EXPECT_TRUE(file_.PageCache().HoldsOffset(PageOffset(i))) << i;
    file_.LoadPage(0, PageOffset(21));
    EXPECT_FALSE(file_.PageCache().HoldsOffset(PageOffset(2))) << "next least recently used";
    EXPECT_TRUE(file_.PageCache().HoldsOffset(PageOffset(20)));
    TPageRef kept = file_.LoadPage(0, PageOffset(0));
    TPageRef evicted = file_.LoadPage(0, PageOffset(1));
    EXPECT_EQ(file_.PageCache().PageCount(0), 15);
    EXPECT_EQ(kept->Offset(), PageOffset(0));
    EXPECT_EQ(evicted->Offset(), PageOffset(1));
}

// A pinned page may not be replaced, since its holder would suddenly look at another page. With
// all 15 pages pinned a load fails, unless changes are being held: then the capacity grows by 64
// to 79. The pins are released before trimming, so that one of the 16 pages can go and the
// capacity can return to 15.
TEST_F(PageCacheTest, PinnedPagesAreNeverTakenOver) {
    std::vector<TPageRef> pinned;
    for (int i = 0; i < 15; ++i)
        pinned.push_back(file_.LoadPage(0, PageOffset(i)));
    EXPECT_EQ(RaisedCode([&] { file_.LoadPage(0, PageOffset(20)); }), kIndexCorrupt);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(pinned[i]->Offset(), PageOffset(i));

    file_.SetHoldingChanges(true);
    TPageRef extra = file_.LoadPage(0, PageOffset(20));
    EXPECT_EQ(file_.PageCache().Capacity(0), 15 + 64);
    pinned.clear();
    extra.Release();
    file_.TrimPageCache();
    EXPECT_EQ(file_.PageCache().Capacity(0), 15);
    EXPECT_EQ(file_.PageCache().PageCount(0), 15);
}

// SetType marks a page as changed, so no clean page is left to take over. Page 14 is the most
// recently used and the last candidate for replacement; finding it in the file shows that more
// than the one replaced page was written.
TEST_F(PageCacheTest, ChangedPagesAreFlushedBeforeTheyAreTakenOver) {
    for (int i = 0; i < 15; ++i) {
        TPageRef page = file_.LoadPage(0, PageOffset(i));
        page->SetType(TPageType::Leaf);
    }
    file_.LoadPage(0, PageOffset(30));
    EXPECT_EQ(FileBytes()[PageOffset(14)], 2) << "the full cache was written out to make room";
}

// Page 2 is pinned and lies between changed pages 1 and 3, so a flush must not carry it along with
// its neighbours. It stays marked as changed, which is what lets the flush after its release write
// it.
TEST_F(PageCacheTest, FlushWritesChangedPagesThatAreNotInUse) {
    TPageRef inUse = file_.LoadPage(0, PageOffset(2));
    inUse->SetType(TPageType::Leaf);
    for (const int i : {0, 1, 3, 7})
        file_.LoadPage(0, PageOffset(i))->SetType(TPageType::Leaf);
    file_.FlushPages();
    Bytes bytes = FileBytes();
    for (const int i : {0, 1, 3, 7})
        EXPECT_EQ(bytes[PageOffset(i)], 2) << i;
    EXPECT_EQ(bytes[PageOffset(2)], 0) << "a page in use is not written";
    EXPECT_TRUE(inUse->Changed());
    inUse.Release();
    file_.FlushPages();
    EXPECT_EQ(FileBytes()[PageOffset(2)], 2);
}

// The value put at byte 9, the next page offset, is 488282 * 4096, so it is a proper page boundary
// and still fits a signed 32-bit offset. ReadIndexHeader accepts it, and it is AllocatePage that
// refuses to go further.
TEST_F(PageCacheTest, AppendingStopsNearTheOffsetLimit) {
    file_.WriteIndexHeader(true);
    Bytes header = FileBytes();
    PutLittleEndian<std::int32_t>(&header[9], 2'000'003'072);
    file_.WriteAt(0, header.data(), 4096);
    file_.ReadIndexHeader();
    EXPECT_EQ(RaisedCode([&] { file_.AllocatePage(0); }), kTableFull);
}

// A leaf holds 371 keys of length 5. Key 372 splits the leaf at 4096 into two of 186 keys, the
// second at 8192, and the root above them becomes the third page, at 12288.
constexpr std::int32_t kRoot = 12288;
// Entries start after a 13-byte page head. A branch entry also happens to take 13 bytes: 5 of key,
// 4 of child offset at +5 and 4 of subtree count at +9.
constexpr std::int32_t kFirstEntry = kRoot + 13;
constexpr std::int32_t kEntrySize = 13;

// Gives a value as the four little-endian bytes in which offsets and counts are stored.
Bytes Int32(std::int32_t value) {
    Bytes bytes(4);
    PutLittleEndian(bytes.data(), value);
    return bytes;
}

// A primary index of 1000 keys: root branch at 12288 over leaves at 4096,
// 8192 (keys 1..186 and 187..372) and more, written out and reread.
class DamagedIndexTest : public IndexFileTest {
protected:
    void SetUp() override {
        IndexFileTest::SetUp();
        file_.DefinePrimaryIndex(MakeDescriptor(5, true));
        for (int id = 1; id <= 1000; ++id)
            Tree(0).InsertKey(IntegerKey(id).data(), id);
        file_.FlushPages();
        file_.WriteIndexHeader(true);
        // The damage offsets below are fixed numbers, so the tests stop here if the tree comes out
        // in another shape.
        ASSERT_EQ(file_.RootPage(0), kRoot);
    }

    // Overwrites bytes in the file, then drops the cached pages and rereads the header. Without
    // these two steps the operations would go on using the intact copies in memory.
    void Damage(std::int32_t at, const Bytes& bytes) {
        file_.WriteAt(at, bytes.data(), static_cast<std::int32_t>(bytes.size()));
        file_.DropPageCache();
        file_.ReadIndexHeader();
    }
};

// Bytes to put at an absolute file offset. Inside the fixtures the name Damage means the method,
// which hides this type.
struct Damage {
    const char* what;
    std::int32_t at;
    Bytes bytes;
};

class UnusableIndexTest : public DamagedIndexTest, public ::testing::WithParamInterface<Damage> {};

// The three operations use key 1 or key 0, which is below every stored key, so each goes down
// through the root's first entry to the leaf at 4096, where the damage lies. The cache is dropped
// after each one, so that the next reads the file afresh.
TEST_P(UnusableIndexTest, EveryOperationReportsIndexCorruption) {
    Damage(GetParam().at, GetParam().bytes);
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"find", [&] { Tree(0).FindKey(IntegerKey(1).data(), TKeySearch::Exact); }},
        {"insert", [&] { Tree(0).InsertKey(IntegerKey(0).data(), 0); }},
        {"delete", [&] { Tree(0).DeleteKey(IntegerKey(1).data(), 1); }},
    };
    for (const auto& [name, operation] : operations) {
        EXPECT_EQ(RaisedCode(operation), kIndexCorrupt) << GetParam().what << ": " << name;
        file_.DropPageCache();
    }
    EXPECT_FALSE(CheckIndexFile(file_).Sound()) << GetParam().what;
}

// The root count 0x0111 is 273, one above the capacity of 272. Offsets 0x40000000 and 1 << 20 are
// multiples of 4096 and can be caught only by the extent of the file, while 4097 and 12289 lie
// inside it and can be caught only by their alignment.
INSTANTIATE_TEST_SUITE_P(
    Faults, UnusableIndexTest,
    ::testing::Values(Damage{"root count beyond capacity", kRoot + 1, {0x11, 0x01}},
                      Damage{"child offset not on a page", kFirstEntry + 5, Int32(4097)},
                      Damage{"child offset outside the file", kFirstEntry + 5, Int32(0x40000000)},
                      Damage{"child is the root", kFirstEntry + 5, Int32(kRoot)},
                      Damage{"child claims to be a root", 4096, {0}},
                      Damage{"unknown page type", 4096, {9}}, Damage{"empty leaf", 4097, {0, 0}},
                      Damage{"root beyond the file", 14 + 86, Int32(1 << 20)},
                      Damage{"root not on a page", 14 + 86, Int32(12289)}));

class SilentlyDamagedIndexTest : public DamagedIndexTest,
                                 public ::testing::WithParamInterface<Damage> {};

// Only the checker is asked here, because a lookup may well succeed on pages that are each well
// formed but disagree with one another.
TEST_P(SilentlyDamagedIndexTest, CheckerReportsIt) {
    Damage(GetParam().at, GetParam().bytes);
    const TIndexCheckResult check = CheckIndexFile(file_);
    EXPECT_FALSE(check.Sound()) << GetParam().what;
}

// The first leaf holds 186 keys, so a count of 187 is one too many. The second branch key ends in
// 0xBB, which is 187, and 0xBC no longer equals its child's first key. In the leaf at 4096 the
// second key's last byte changes from 2 to 255, above key 3, or to 1, a duplicate.
INSTANTIATE_TEST_SUITE_P(
    Faults, SilentlyDamagedIndexTest,
    ::testing::Values(Damage{"subtree count off by one", kFirstEntry + 9, Int32(187)},
                      Damage{
                          "branch key not the child's first", kFirstEntry + kEntrySize + 4, {0xBC}},
                      Damage{"broken previous link", 8192 + 3, Int32(0)},
                      Damage{"broken next link", 4096 + 7, Int32(12288)},
                      Damage{"keys out of order", 4096 + 13 + 9 + 4, {0xFF}},
                      // Keys are found and removed by their bytes alone.
                      Damage{"second key equal to the first", 4096 + 13 + 9 + 4, {1}},
                      Damage{"free chain into the tree", 14 + 90, Int32(4096)},
                      Damage{"free chain outside the file", 14 + 90, Int32(1 << 24)}));

// The next page offset is where an appended page would go, and no page exists there yet. An insert
// that follows this child must report corruption and not treat the place as a page just being
// created.
TEST_F(DamagedIndexTest, ChildAtTheNextPageOffsetIsNotTakenForANewPage) {
    Damage(kFirstEntry + 5, Int32(file_.Header().NextPageOffset));
    EXPECT_EQ(RaisedCode([&] { Tree(0).InsertKey(IntegerKey(0).data(), 0); }), kIndexCorrupt);
    EXPECT_EQ(file_.Header().NextPageOffset, file_.FileLength()) << "nothing appended";
}

TEST_F(DamagedIndexTest, FreeChainThatLoopsIsCaughtAndNeverFollowedForever) {
    for (int id = 1; id <= 1000; ++id)
        Tree(0).DeleteKey(IntegerKey(id).data(), id);
    file_.FlushPages();
    file_.WriteIndexHeader(true);
    const std::int32_t head = file_.Descriptor(0).FreePage;
    const std::int32_t second = file_.FreePageLink(0, head);
    ASSERT_NE(second, 0);
    // Byte 7 of a page is its next link, which also chains free pages. This closes a loop from the
    // second page back to the head, and the checker has to come to an end on it.
    Damage(second + 7, Int32(head));
    EXPECT_FALSE(CheckIndexFile(file_).Sound());

    // Now the head links to itself. Taking it from the chain would leave the same page as the new
    // head, to be handed out twice, so AllocatePage refuses.
    Damage(head + 7, Int32(head));
    EXPECT_EQ(RaisedCode([&] { file_.AllocatePage(0); }), kIndexCorrupt);
}

// ReadIndexHeader accepts every image in this test; it is VerifyIndexHeader that holds the
// descriptors against the table's fields and the extent of the file.
TEST_F(IndexFileTest, HeaderCheckAgainstTheTableFields) {
    const std::vector<FieldDescriptor> fields = TopicFields();
    file_.DefinePrimaryIndex(CompleteIndexDescriptor(Definition("", {1}), true, fields, {}, "t"));
    file_.AddSecondaryIndex(
        CompleteIndexDescriptor(Definition("index", {2, 3}), false, fields, {}, "t"));
    file_.WriteIndexHeader(true);
    const Bytes good = FileBytes();
    EXPECT_EQ(RaisedCode([&] { file_.VerifyIndexHeader(fields); }), 0);

    struct Case {
        const char* what;
        std::size_t at;
        Bytes bytes;
        std::uint16_t code;
    };
    const std::size_t primary = 14;
    const std::size_t secondary = 14 + 120;
    // Offsets inside a descriptor: name length at 0, name from 1, unique flag at 35, field count
    // at 37, field numbers from 54, root page at 86 and free page at 90. The bytes 0, 0x10, 0, 0
    // are offset 4096, where a file with only a header has no page.
    const std::vector<Case> cases = {
        {"version 3", 8, {3}, kWrongVersion},
        {"named primary", primary, {1, 'P'}, kHeaderCorrupt},
        {"primary not unique", primary + 35, {0}, kHeaderCorrupt},
        {"name starting with a digit", secondary + 1, {'9'}, kHeaderCorrupt},
        {"17 key fields", secondary + 37, {17}, kHeaderCorrupt},
        {"field that does not exist", secondary + 56, {9, 0}, kHeaderCorrupt},
        {"root page in an empty file", secondary + 86, {0, 0x10, 0, 0}, kHeaderCorrupt},
        {"free page in an empty file", secondary + 90, {0, 0x10, 0, 0}, kHeaderCorrupt},
    };
    for (const Case& c : cases) {
        // Starting again from the good image keeps the faults from adding up.
        Bytes bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        file_.WriteAt(0, bytes.data(), 4096);
        file_.ReadIndexHeader();
        EXPECT_EQ(RaisedCode([&] { file_.VerifyIndexHeader(fields); }), c.code) << c.what;
    }

    // Both names become "indexX": the descriptor is renamed first and then copied whole into slot
    // 2, and the index count is raised so that the copy is looked at.
    Bytes bytes = good;
    bytes[secondary + 6] = 'X';
    bytes[secondary] = 6;
    std::copy_n(bytes.begin() + secondary, 120, bytes.begin() + secondary + 120);
    bytes[13] = 2;
    file_.WriteAt(0, bytes.data(), 4096);
    file_.ReadIndexHeader();
    EXPECT_EQ(RaisedCode([&] { file_.VerifyIndexHeader(fields); }), kHeaderCorrupt)
        << "two secondary indexes of one name";

    const std::vector<FieldDescriptor> articles = ArticleFields();
    file_.WriteAt(0, good.data(), 4096);
    file_.ReadIndexHeader();
    bytes = good;
    // Byte 56 of the descriptor is the second key field's number. Field 3 passes for the topic
    // fields above, but in the article fields it is a blob, which cannot be part of a key.
    bytes[secondary + 56] = 3;
    file_.WriteAt(0, bytes.data(), 4096);
    file_.ReadIndexHeader();
    EXPECT_EQ(RaisedCode([&] { file_.VerifyIndexHeader(articles); }), kHeaderCorrupt)
        << "a blob key field";
}

// With 400 keys the file has pages at 4096, 8192 and 12288, so the next page offset is 16384 and
// the last valid root is 12288. A root at 16384 is aligned but one page too far.
TEST_F(IndexFileTest, HeaderCheckLooksAtPageFieldsAgainstTheFileExtent) {
    const std::vector<FieldDescriptor> fields = TopicFields();
    file_.DefinePrimaryIndex(CompleteIndexDescriptor(Definition("", {1}), true, fields, {}, "t"));
    for (int id = 1; id <= 400; ++id)
        Tree(0).InsertKey(IntegerKey(id).data(), id);
    file_.FlushPages();
    file_.WriteIndexHeader(true);
    EXPECT_EQ(RaisedCode([&] { file_.VerifyIndexHeader(fields); }), 0);
    Bytes bytes = FileBytes();
    PutLittleEndian<std::int32_t>(&bytes[14 + 86], 16384);
    file_.WriteAt(0, bytes.data(), 4096);
    file_.ReadIndexHeader();
    EXPECT_EQ(RaisedCode([&] { file_.VerifyIndexHeader(fields); }), kHeaderCorrupt)
        << "a root beyond next page offset - 4096";
}

// Rereading after the cache is dropped sends the header and pages through unscrambling. Key 300
// then has ordinal 300, counted from 1 over the whole tree: 186 keys in the first leaf and 114 in
// the second.
TEST_F(IndexFileTest, EncipheredFileKeepsHeaderAndPagesScrambled) {
    file_.SetEnciphered(true);
    file_.DefinePrimaryIndex(MakeDescriptor(5, true));
    for (int id = 1; id <= 400; ++id)
        Tree(0).InsertKey(IntegerKey(id).data(), id);
    file_.FlushPages();
    file_.WriteIndexHeader(true);
    const Bytes bytes = FileBytes();
    EXPECT_NE(bytes[8], 4) << "the version byte is not in the clear";
    EXPECT_NE(bytes[12288], 0) << "nor is the root's page type";

    file_.DropPageCache();
    file_.ReadIndexHeader();
    EXPECT_EQ(file_.Header().Version, 4);
    EXPECT_EQ(file_.RootPage(0), 12288);
    const TKeyPosition at = Tree(0).FindKey(IntegerKey(300).data(), TKeySearch::Exact);
    EXPECT_TRUE(at.Matched);
    EXPECT_EQ(at.Ordinal, 300);
    ExpectSound();
    file_.SetEnciphered(false);
    EXPECT_EQ(RaisedCode([&] { file_.ReadIndexHeader(); }), kHeaderCorrupt)
        << "read without unscrambling, the index count is out of range";
}

}  // namespace
}  // namespace qm::engine::testing
