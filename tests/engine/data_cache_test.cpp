/*
 * Checks how the record cache trades buffers for disk traffic: when it flushes, what it evicts,
 * how it reads ahead, and what pins, held changes and dropping do to it. The tests mark the last
 * byte of record images, move records through file_, then compare the cache's two orderings, the
 * run counters and the raw file bytes. A fetched record stays pinned until ReleaseRecord, and a
 * pin changes what can be evicted, refreshed or written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "engine/data_file.h"
#include "engine/engine_error_codes.h"

namespace qm::engine {
namespace {

using testing::DataFileFixture;
using testing::MakeField;
using testing::RaisedCode;

// Records of 26113 bytes: the cache holds 5 of them and a read-ahead run
// covers 2, so eviction and batching show with a handful of records.
class RecordCacheTest : public DataFileFixture {
protected:
    // The record header takes 9 bytes, and each field takes 250 bytes plus one flag byte.
    static constexpr std::int32_t kRecordSize = 9 + 104 * 251;

    void SetUp() override {
        std::vector<FieldDescriptor> fields;
        for (std::int16_t n = 1; n <= 104; ++n) {
            fields.push_back(MakeField(n, "F" + std::to_string(n), kFieldBytes, 250));
        }
        LayOutFieldAreas(fields);
        Create(fields);
        // The lists and counters expected below depend on these values, so a changed cache limit
        // stops a test here and not at a puzzling eviction list.
        ASSERT_EQ(file_->RecordSize(), kRecordSize);
        ASSERT_EQ(file_->NormalCacheCapacity(), 5u);
        ASSERT_EQ(file_->ReadAheadLimit(), 2);
    }

    // Appends a record whose last byte tells its number.
    std::int32_t AddMarked() {
        return AddRecord(
            [](TRecord& r) { r.Image().back() = static_cast<std::uint8_t>(r.RecordNumber()); });
    }

    // The record comes back pinned; the caller has to release it.
    TRecord* Fetch(std::int32_t n, FetchDirection direction = FetchDirection::Forward,
                   bool readAhead = false) {
        return file_->FetchRecord(nullptr, n, direction, false, readAhead).Record;
    }

    void Touch(std::int32_t n) { file_->ReleaseRecord(*Fetch(n)); }

    // Changes a cached record's marker byte without writing it.
    void Change(std::int32_t n, std::uint8_t marker) {
        TRecord* record = Fetch(n);
        record->Image().back() = marker;
        // Without MarkDirty the buffer counts as clean, and a later run may overwrite the change
        // from the file.
        record->MarkDirty();
        file_->ReleaseRecord(*record);
    }

    std::uint8_t MarkerInFile(std::int32_t n) {
        const auto bytes = FileBytes();
        // Slot n + 1 starts where record n ends, so end - 1 is the marker. A slot not wholly in
        // the file gives 0, a value no marker here has.
        const auto end = static_cast<std::size_t>(SlotOffset(104, kRecordSize, n + 1));
        return end <= bytes.size() ? bytes[end - 1] : 0;
    }

    std::vector<std::int32_t> Cached() {
        std::vector<std::int32_t> numbers;
        for (const TRecord* r : file_->RecordCache().InNumberOrder())
            numbers.push_back(r->RecordNumber());
        return numbers;
    }

    std::vector<std::int32_t> ByRecency() {
        std::vector<std::int32_t> numbers;
        for (const TRecord* r : file_->RecordCache().InRecencyOrder()) {
            numbers.push_back(r->RecordNumber());
        }
        return numbers;
    }

    // A file with `count` records written and nothing cached.
    void WriteRecords(std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i)
            AddMarked();
        // Unflushed records do not survive reopening, so Flush has to come first.
        Flush();
        Reopen();
    }
};

TEST_F(RecordCacheTest, AFullCacheFlushesOnceThenEvictsTheLeastRecentlyUsed) {
    for (int i = 0; i < 5; ++i)
        AddMarked();
    EXPECT_EQ(file_->Statistics().RunWrites, 0);
    EXPECT_EQ(file_->FileLength(), 0) << "all five are still only in the cache";
    // Recency was 5, 4, 3, 2, 1 and becomes 1, 5, 4, 3, 2, which makes 2 the next to go.
    Touch(1);

    EXPECT_EQ(AddMarked(), 6);
    EXPECT_EQ(file_->Statistics().RunWrites, 1) << "the five dirty records went in one write";
    // The first slot is at 79999, so five records end at 79999 + 130565 = 210564; record 6 is
    // still only cached.
    EXPECT_EQ(file_->FileLength(), FirstSlotOffset(104) + 5 * kRecordSize);
    for (std::int32_t n = 1; n <= 5; ++n)
        EXPECT_EQ(MarkerInFile(n), n);
    EXPECT_EQ(Cached(), (std::vector<std::int32_t>{1, 3, 4, 5, 6})) << "2 was used least lately";
    EXPECT_EQ(ByRecency(), (std::vector<std::int32_t>{6, 1, 5, 4, 3}));
}

TEST_F(RecordCacheTest, FlushWritesEachRunOfConsecutiveSlotsOnce) {
    WriteRecords(5);
    for (std::int32_t n : {1, 2, 3, 5})
        Change(n, static_cast<std::uint8_t>(100 + n));
    // The pin takes 2 out of the dirty numbers 1, 2, 3, 5, so 1 and 3 no longer join, and clean 4
    // separates 3 from 5. Three runs remain.
    TRecord* pinned = Fetch(2);
    const auto writesBefore = file_->Statistics().RunWrites;

    EXPECT_TRUE(file_->FlushRecords());
    EXPECT_EQ(file_->Statistics().RunWrites - writesBefore, 3) << "slots 1, 3 and 5";
    EXPECT_EQ(MarkerInFile(1), 101);
    EXPECT_EQ(MarkerInFile(2), 2) << "a pinned buffer is not written";
    EXPECT_EQ(MarkerInFile(3), 103);
    EXPECT_EQ(MarkerInFile(4), 4);
    EXPECT_EQ(MarkerInFile(5), 105);
    EXPECT_TRUE(pinned->Dirty());

    file_->ReleaseRecord(*pinned);
    EXPECT_TRUE(file_->FlushRecords());
    EXPECT_EQ(MarkerInFile(2), 102);
    EXPECT_FALSE(file_->FlushRecords()) << "nothing left to write";
}

TEST_F(RecordCacheTest, MissesReadAheadInTheDirectionOfTravel) {
    WriteRecords(6);
    TRecord* first = Fetch(1, FetchDirection::Forward, true);
    EXPECT_EQ(first->Image().back(), 1);
    file_->ReleaseRecord(*first);
    EXPECT_EQ(file_->Statistics().RunReads, 1);
    EXPECT_EQ(Cached(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(ByRecency().front(), 1) << "the asked-for slot is installed last";
    Touch(2);
    EXPECT_EQ(file_->Statistics().RunReads, 1) << "2 came with the run";

    // Going backward, the run ends at the requested slot, so 6 brings 5 with it.
    file_->ReleaseRecord(*Fetch(6, FetchDirection::Backward, true));
    EXPECT_EQ(Cached(), (std::vector<std::int32_t>{1, 2, 5, 6}));
    file_->ReleaseRecord(*Fetch(4, FetchDirection::Forward, false));
    EXPECT_EQ(Cached(), (std::vector<std::int32_t>{1, 2, 4, 5, 6})) << "no read-ahead asked";
    // One read for 1 and 2, one for 5 and 6, and one for 4 alone.
    EXPECT_EQ(file_->Statistics().RunReads, 3);
}

TEST_F(RecordCacheTest, TheCursorMayChooseTheRunLength) {
    WriteRecords(6);
    struct Cursor : TDataFileCursor {
        bool TableChangedByOthers() override { return changed; }
        std::int32_t ReadAheadCount() override { return 40; }
        bool changed = false;
    } cursor;
    file_->ReleaseRecord(
        *file_->FetchRecord(&cursor, 5, FetchDirection::Forward, true, true).Record);
    EXPECT_EQ(Cached(), (std::vector<std::int32_t>{5, 6})) << "bounded by the file and the limit";

    cursor.changed = true;
    // A cursor that reports changes by others makes the fetch ask for a retry.
    EXPECT_TRUE(file_->FetchRecord(&cursor, 1, FetchDirection::Forward, true, true).Retry());
    owner_.Strict = true;
    EXPECT_FALSE(file_->FetchRecord(&cursor, 1, FetchDirection::Forward, true, true).Retry())
        << "under strict detection the cursor already checked";
}

TEST_F(RecordCacheTest, ARunRefreshesOnlyCleanUnpinnedBuffers) {
    WriteRecords(6);
    Change(2, 202);
    TRecord* stale = Fetch(4);
    // This edit is not marked dirty, so the buffer stays clean and may be refreshed.
    stale->Image().back() = 44;
    file_->ReleaseRecord(*stale);
    TRecord* pinned = Fetch(6);
    // This buffer is clean too, so the pin alone has to protect the 66.
    pinned->Image().back() = 66;

    // Each fetch misses on an odd number and reads its even neighbour in the same run. The even
    // buffers are already cached, one dirty, one clean and one pinned.
    file_->ReleaseRecord(*Fetch(1, FetchDirection::Forward, true));
    file_->ReleaseRecord(*Fetch(3, FetchDirection::Forward, true));
    file_->ReleaseRecord(*Fetch(5, FetchDirection::Forward, true));
    // The first 3 are the single reads of 2, 4 and 6. The count is taken before the fetches below,
    // which may read again.
    EXPECT_EQ(file_->Statistics().RunReads, 3 + 3);
    EXPECT_EQ(Fetch(2)->Image().back(), 202) << "dirty buffer kept";
    EXPECT_EQ(Fetch(4)->Image().back(), 4) << "clean buffer refreshed";
    EXPECT_EQ(pinned->Image().back(), 66) << "pinned buffer kept";
}

TEST_F(RecordCacheTest, ShortReadsAreRefusedUnlessTheTableAllowsThem) {
    WriteRecords(3);
    // Three records leave the next number at 4; raising it to 5 makes the header claim a record 4
    // that the file does not hold.
    PatchHeader([](DataHeader& h) { h.NextRecordNumber = 5; });
    Reopen();
    owner_.ShortReads = false;
    // The run covers 3 and 4 and so passes the end of the file.
    EXPECT_EQ(RaisedCode([&] { Fetch(3, FetchDirection::Forward, true); }), kReadError);
    owner_.ShortReads = true;
    EXPECT_EQ(Fetch(3, FetchDirection::Forward, true)->Image().back(), 3);
    EXPECT_EQ(Cached(), (std::vector<std::int32_t>{3})) << "only whole slots are installed";
    EXPECT_EQ(RaisedCode([&] { Fetch(4); }), kDataCorrupt);
}

TEST_F(RecordCacheTest, PinnedBuffersAreNeverEvicted) {
    std::vector<TRecord*> pinned;
    for (int i = 0; i < 5; ++i) {
        pinned.push_back(file_->AllocateRecord(nullptr).Record);
        pinned.back()->InitAsNew(true);
    }
    // None of the five was released, so no buffer can be reused, and without held changes the
    // cache does not grow.
    EXPECT_EQ(RaisedCode([&] { file_->AllocateRecord(nullptr); }), kDataCorrupt);
    for (std::size_t i = 0; i < pinned.size(); ++i) {
        EXPECT_EQ(pinned[i]->RecordNumber(), static_cast<std::int32_t>(i + 1));
    }
    EXPECT_EQ(Cached(), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
}

TEST_F(RecordCacheTest, HeldChangesGrowTheCacheUntilTrimmed) {
    owner_.Holding = true;
    for (int i = 0; i < 7; ++i)
        AddMarked();
    EXPECT_EQ(file_->RecordCache().Capacity(), 5u + 255u);
    EXPECT_EQ(file_->Statistics().RunWrites, 0) << "held changes are not flushed to make room";
    EXPECT_EQ(file_->FileLength(), 0);

    Change(7, 70);
    // After this flush the seven buffers are clean; changing 6 again makes it the one dirty
    // buffer.
    Flush();
    Change(6, 60);
    // Seven buffers must become five: going down from the top, 7 is dropped, dirty 6 is passed
    // over and 5 is dropped.
    file_->TrimRecordCache();
    EXPECT_EQ(file_->RecordCache().Capacity(), 5u);
    EXPECT_EQ(Cached(), (std::vector<std::int32_t>{1, 2, 3, 4, 6}))
        << "the highest numbers go first, except a dirty one";
    EXPECT_TRUE(file_->FlushRecords());
    EXPECT_EQ(MarkerInFile(6), 60);
    EXPECT_EQ(MarkerInFile(7), 70);
}

TEST_F(RecordCacheTest, DroppingDiscardsChangesAndRecyclesBuffers) {
    WriteRecords(2);
    Change(1, 99);
    // The 99 is thrown away unwritten, so the next fetch reads the old marker from the file.
    file_->DropRecordCache();
    EXPECT_TRUE(Cached().empty());
    EXPECT_FALSE(file_->FlushRecords());
    EXPECT_EQ(Fetch(1)->Image().back(), 1);
}

}  // namespace
}  // namespace qm::engine
