/*
 * Exercises how values are stored as chains of linked blocks: layout on disk, growing, shrinking,
 * freeing, posting, and the errors raised for damaged chains. A test usually stores a pattern,
 * flushes, and then looks at the raw headers or loads the value back. Offsets follow from the
 * layout: the file header takes 512 bytes, and a 512-byte block has an 18-byte header and 494
 * bytes of data. So blocks start at 512, 1024, 1536 and so on, and a link of 0 ends a chain. Flush
 * must come before any look at the stored bytes, since changes may still be in the cache.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "blob_test_support.h"
#include "engine/blob_chain.h"
#include "engine/engine_error_codes.h"

namespace qm::engine {
namespace {

using testing::BlobFileFixture;
using testing::CodeOf;
using testing::Pattern;

class BlobValueTest : public BlobFileFixture {};

// 18 header bytes plus 494 data bytes make 512, so the file is 512 + 512 = 1024 bytes long and no
// second block is needed.
TEST_F(BlobValueTest, A494ByteValueFillsExactlyOneBlock) {
    const auto value = Pattern(494);
    const std::int32_t first = Store(value, 7);
    Flush();
    EXPECT_EQ(first, 512);
    EXPECT_EQ(blob_.FileLength(), 1024);
    const BlockHeader block = StoredBlock(512);
    EXPECT_EQ(block.Previous, 0u);
    EXPECT_EQ(block.Next, 0u);
    EXPECT_EQ(block.Used, 494);
    EXPECT_EQ(block.Stamp, 7u);
    EXPECT_EQ(block.TotalLength, 494u);
    const auto bytes = FileBytes();
    EXPECT_TRUE(std::equal(value.begin(), value.end(), bytes.begin() + 512 + 18));
}

TEST_F(BlobValueTest, A495ByteValueSpillsOneByteIntoASecondBlock) {
    const auto value = Pattern(495);
    Store(value, 7);
    Flush();
    EXPECT_EQ(blob_.FileLength(), 1536);
    const BlockHeader first = StoredBlock(512);
    const BlockHeader second = StoredBlock(1024);
    EXPECT_EQ(first.Next, 1024u);
    EXPECT_EQ(first.Used, 494);
    EXPECT_EQ(first.TotalLength, 495u);
    EXPECT_EQ(second.Previous, 512u);
    EXPECT_EQ(second.Next, 0u);
    EXPECT_EQ(second.Used, 1);
    EXPECT_EQ(second.Stamp, 7u);
    // Only the first block states the value's length; later blocks have 0 there.
    EXPECT_EQ(second.TotalLength, 0u);
    EXPECT_EQ(FileBytes()[1024 + 18], value[494]);
    EXPECT_EQ(Load(512, 7), value);
}

// The pair is block size and value length, both in bytes.
class BlobRoundTripTest : public BlobFileFixture,
                          public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(BlobRoundTripTest, StoresInFullBlocksAndReadsBackAfterReopening) {
    const auto [blockSize, length] = GetParam();
    Create(blockSize);
    const auto value = Pattern(static_cast<std::size_t>(length));
    const std::int32_t first = Store(value, 3);
    Flush();
    // Closing and reopening makes Load work from what reached the file.
    blob_.CloseBlobFile();
    blob_.OpenBlobFile();
    EXPECT_EQ(Load(first, 3), value);
    const std::int64_t blocks = blob_.Geometry().BlocksFor(length);
    // The file header stays 512 bytes whatever the block size: 47 bytes in 64-byte blocks need two
    // blocks, so the end is 512 + 2 * 64 = 640.
    EXPECT_EQ(blob_.Header().EndOffset, 512 + blocks * blockSize);
    // 200000 bytes in 512-byte blocks make 405 blocks, which read singly would take 405 reads. The
    // 2 leaves room for the division rounding down and one further run.
    EXPECT_LE(blob_.Stats().RunReads, blocks / blob_.ReadAheadLimit() + 2)
        << "a long chain is read in a few runs";
}

// The lengths sit on block limits: 988 is exactly 2 * 494 and 989 needs a third block, while a
// 64-byte block holds 46 bytes, so 47 needs a second.
INSTANTIATE_TEST_SUITE_P(Lengths, BlobRoundTripTest,
                         ::testing::Values(std::pair{512, 1}, std::pair{512, 988},
                                           std::pair{512, 989}, std::pair{512, 1000},
                                           std::pair{512, 200000}, std::pair{64, 47},
                                           std::pair{64, 5000}, std::pair{4096, 70000}));

// 1000 bytes fill blocks 512, 1024 and 1536. The 100 new bytes need only the first, so 1024 and
// then 1536 are freed. Each freed block becomes the head and links to the head before it, giving
// 1536, 1024, 0.
TEST_F(BlobValueTest, ReplacingAThreeBlockValueByOneBlockFreesTheRestLastBlockFirst) {
    const std::int32_t first = Store(Pattern(1000), 1);
    const auto shorter = Pattern(100, 50);
    EXPECT_EQ(Store(shorter, 2, first, 1), first) << "rewritten in place";
    Flush();
    EXPECT_EQ(StoredBlock(512).Next, 0u);
    EXPECT_EQ(StoredBlock(512).TotalLength, 100u);
    EXPECT_EQ(StoredBlock(512).Stamp, 2u);
    EXPECT_EQ(StoredHeader().FreeHead, 1536) << "the last freed block heads the chain";
    EXPECT_EQ(StoredBlock(1536).Next, 1024u);
    EXPECT_EQ(StoredBlock(1024).Next, 0u);
    EXPECT_EQ(Load(first, 2), shorter);

    EXPECT_EQ(Store(Pattern(10), 3), 1536) << "the newest freed block is reused first";
    EXPECT_EQ(Store(Pattern(10), 4), 1024);
    EXPECT_EQ(Store(Pattern(10), 5), 2048) << "then the file grows";
}

// The values start at 512 and 1024, and the second is freed. 1200 bytes need three blocks (494 +
// 494 + 212), so the chain becomes 512, the freed 1024, and a new block at 1536.
TEST_F(BlobValueTest, GrowingAValueKeepsItsBlocksAndTakesFreedOnesFirst) {
    const std::int32_t first = Store(Pattern(300), 1);
    const std::int32_t other = Store(Pattern(300), 1);
    // The first block and stamp are enough to free a value; its bytes need not be read first.
    TBlobBuffer freed(blob_, nullptr, kField, 2, other, 1);
    freed.FreeBlob();
    const auto longer = Pattern(1200, 9);
    EXPECT_EQ(Store(longer, 2, first, 1), first);
    Flush();
    EXPECT_EQ(StoredBlock(512).Next, 1024u) << "the freed block is taken first";
    EXPECT_EQ(StoredBlock(1024).Next, 1536u) << "then the file grows";
    EXPECT_EQ(StoredBlock(1536).Previous, 1024u);
    EXPECT_EQ(Load(first, 2), longer);
}

// Blocks are freed from the front of the chain, so the free chain runs backwards: 1536, 1024, 512.
TEST_F(BlobValueTest, FreeingAValueFreesItsChainInChainOrder) {
    TBlobBuffer buffer(blob_, nullptr, kField, kRecord, Store(Pattern(1000), 4), 4);
    buffer.FreeBlob();
    // The buffer forgets its chain, so it cannot name blocks that now belong to the free chain.
    EXPECT_EQ(buffer.FirstBlock(), 0);
    Flush();
    EXPECT_EQ(StoredHeader().FreeHead, 1536);
    EXPECT_EQ(StoredBlock(1536).Next, 1024u);
    EXPECT_EQ(StoredBlock(1024).Next, 512u);
    EXPECT_EQ(StoredBlock(512).Next, 0u);
}

// Past the first few blocks a freed chain's blocks are looked up again
// rather than kept pinned; the free chain must not show the seam.
TEST_F(BlobValueTest, FreeingALongChainLinksEveryBlockToTheOneBefore) {
    // Eleven full blocks and one byte, 5435 bytes in all, make twelve blocks. With the file header
    // in the first 512 bytes, the nth block sits at 512 * n, the last at 6144.
    constexpr std::int32_t kBlocks = 12;
    TBlobBuffer buffer(blob_, nullptr, kField, kRecord, Store(Pattern((kBlocks - 1) * 494 + 1), 4),
                       4);
    buffer.FreeBlob();
    Flush();
    EXPECT_EQ(StoredHeader().FreeHead, 512 * kBlocks) << "the last block heads the free chain";
    for (std::int32_t block = kBlocks; block > 1; --block)
        EXPECT_EQ(StoredBlock(512 * block).Next, static_cast<std::uint32_t>(512 * (block - 1)))
            << "block " << block;
    EXPECT_EQ(StoredBlock(512).Next, 0u);
}

// Follows one block through a shorter rewrite, a free and a reuse. Only reuse clears old bytes;
// the other two leave them in the file.
TEST_F(BlobValueTest, StaleBytesStayWhereNothingWroteOverThem) {
    const std::int32_t first = Store(Pattern(494, 1), 1);
    Store(Pattern(10, 100), 2, first, 1);
    Flush();
    auto bytes = FileBytes();
    // Byte 10 is the first one past the new ten-byte value, so it still belongs to the old one.
    EXPECT_EQ(bytes[512 + 18 + 10], Pattern(494, 1)[10]) << "rewritten in place";
    EXPECT_EQ(StoredBlock(512).Used, 10);

    TBlobBuffer buffer(blob_, nullptr, kField, kRecord, first, 2);
    buffer.FreeBlob();
    Flush();
    const BlockHeader freed = StoredBlock(512);
    EXPECT_EQ(freed.Stamp, 2u) << "a freed block keeps all but its next link";
    EXPECT_EQ(freed.TotalLength, 10u);
    EXPECT_EQ(freed.Used, 10);

    // Takes the block just freed, and its single byte covers only data position 0. Position 1
    // would still show old data if allocation did not clear the block.
    Store(Pattern(1, 200), 3);
    Flush();
    bytes = FileBytes();
    EXPECT_EQ(bytes[512 + 18 + 1], 0) << "a reallocated block is zeroed";
}

// First block 0 stands for a value without a chain. Bytes put in and removed again before writing
// must not allocate a block, so the file still ends right after its header.
TEST_F(BlobValueTest, EmptyValueHasNoBlocks) {
    TBlobBuffer buffer(blob_, nullptr, kField, kRecord, 0, 0);
    buffer.ReadBlob();
    EXPECT_EQ(buffer.Length(), 0);
    buffer.CopyIn(0, Pattern(5));
    buffer.ResizeBlob(0);
    buffer.WriteBlob(9);
    EXPECT_EQ(buffer.FirstBlock(), 0);
    EXPECT_EQ(buffer.Stamp(), 0) << "an emptied value takes no stamp";
    EXPECT_EQ(blob_.Header().EndOffset, 512);
}

TEST_F(BlobValueTest, BufferEditsGrowTruncateAndReportChanges) {
    TBlobBuffer buffer(blob_, nullptr, kField, kRecord, 0, 0);
    const auto bytes = Pattern(4);
    // Writing 4 bytes at position 10 of an empty value makes it 14 long and fills positions 0 to 9
    // with zeros.
    buffer.CopyIn(10, bytes);
    EXPECT_TRUE(buffer.IsDirty());
    EXPECT_EQ(buffer.Length(), 14);
    std::uint8_t out[20] = {};
    // From position 8 only 14 - 8 = 6 bytes remain. The first two are gap, so out[2] is position
    // 10, the first byte copied in.
    EXPECT_EQ(buffer.CopyOut(8, 20, out), 6) << "only up to the end";
    EXPECT_EQ(out[0], 0) << "the gap reads as zero";
    EXPECT_EQ(out[2], bytes[0]);
    EXPECT_EQ(buffer.CopyOut(14, 1, out), 0);
    // Cuts off positions 11 to 13, then grows back over them; the regrown part must read as zeros.
    buffer.ResizeBlob(11);
    buffer.ResizeBlob(14);
    EXPECT_EQ(buffer.CopyOut(11, 3, out), 3);
    EXPECT_EQ(out[0], 0) << "truncated bytes do not come back";
    EXPECT_EQ(CodeOf([&] { buffer.CopyIn(-1, bytes); }), kInvalidBlobLength);
    // Three thousand million is above the signed 32-bit limit of 2147483647.
    EXPECT_EQ(CodeOf([&] { buffer.ResizeBlob(3'000'000'000LL); }), kInvalidBlobLength);
}

TEST_F(BlobValueTest, ResizingToTheSameLengthIsNoChange) {
    TBlobBuffer buffer(blob_, nullptr, kField, kRecord, Store(Pattern(20), 1), 1);
    buffer.ReadBlob();
    buffer.ResizeBlob(20);
    EXPECT_FALSE(buffer.IsDirty());
    // A negative length empties the value, unlike a negative position in CopyIn, which raises an
    // error.
    buffer.ResizeBlob(-5);
    EXPECT_TRUE(buffer.IsDirty());
    EXPECT_EQ(buffer.Length(), 0);
}

// Three fields of one record are posted together: one assigned, one emptied, one only read. Just
// the first takes a new stamp, so the counter moves from 10 to 11 once.
TEST_F(BlobValueTest, PostingStampsChangedValuesAndFreesEmptiedOnes) {
    TBlobBuffer body(blob_, nullptr, 3, kRecord, Store(Pattern(600), 1), 1);
    TBlobBuffer note(blob_, nullptr, 4, kRecord, Store(Pattern(30), 2), 2);
    TBlobBuffer same(blob_, nullptr, 5, kRecord, Store(Pattern(30), 3), 3);
    for (TBlobBuffer* buffer : {&body, &note, &same})
        buffer->ReadBlob();
    body.CopyIn(0, Pattern(600));  // the same bytes assigned again still count
    note.ResizeBlob(0);
    std::int32_t counter = 10;
    TBlobBuffer* buffers[] = {&body, &note, &same};
    PostBlobBuffers(blob_, buffers, [&] { return ++counter; });
    EXPECT_EQ(body.Stamp(), 11);
    EXPECT_EQ(note.FirstBlock(), 0);
    EXPECT_EQ(note.Stamp(), 2) << "an emptied value keeps its old stamp";
    EXPECT_EQ(same.Stamp(), 3) << "an untouched value is not stored again";
    EXPECT_EQ(counter, 11);
    EXPECT_EQ(Load(body.FirstBlock(), 11), Pattern(600));
}

// Buffers posted together must belong to one record. The mismatch is found before anything is
// written, so the file keeps its bare 512-byte header.
TEST_F(BlobValueTest, PostingValuesOfDifferentRecordsStoresNothing) {
    TBlobBuffer mine(blob_, nullptr, 3, 1, 0, 0);
    TBlobBuffer other(blob_, nullptr, 3, 2, 0, 0);
    mine.CopyIn(0, Pattern(10));
    other.CopyIn(0, Pattern(10));
    TBlobBuffer* buffers[] = {&mine, &other};
    EXPECT_EQ(CodeOf([&] { PostBlobBuffers(blob_, buffers, [] { return 1; }); }), kBlobCorrupt);
    EXPECT_EQ(blob_.Header().EndOffset, 512);
}

// Damaged chains: each case breaks a stored 3-block value and names the code
// reading it must raise.
struct DamageCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    std::int32_t block;  // which block of the chain to damage
    // Edits the block's header in place before the chain is read.
    std::function<void(BlockHeader&)> change;
    int code;
};

class BlobDamageTest : public BlobFileFixture, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(BlobDamageTest, ReadingADamagedChainFailsCleanly) {
    const DamageCase& c = GetParam();
    // 494 + 494 + 412 bytes give blocks 0, 1 and 2 at offsets 512, 1024 and 1536.
    const std::int32_t first = Store(Pattern(1400), 5);
    Damage(Block(c.block), c.change);
    EXPECT_EQ(CodeOf([&] { Load(first, 5); }), c.code);
    // A read that raises must still release its blocks, or they would stay pinned in the cache.
    for (const TBlock* block : blob_.Cache().InOffsetOrder())
        EXPECT_EQ(block->PinCount(), 0);
}

// The code tells the kinds of damage apart. A wrong stamp means the record changed, a link or size
// that cannot be right means corruption, and a chain with too few bytes means the value ended
// early. In NextBeyondEnd the link is 2048, exactly where the file ends; in EndsEarly two blocks
// give 988 of 1400 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlobDamageTest,
    ::testing::Values(
        DamageCase{"StampOfFirst", 0, [](BlockHeader& h) { h.Stamp = 6; }, kRecordChanged},
        DamageCase{"StampOfLater", 2, [](BlockHeader& h) { h.Stamp = 6; }, kRecordChanged},
        DamageCase{"NextBeyondEnd", 1, [](BlockHeader& h) { h.Next = 512 + 3 * 512; },
                   kBlobCorrupt},
        DamageCase{"NextMisaligned", 1, [](BlockHeader& h) { h.Next = 1500; }, kBlobCorrupt},
        DamageCase{"NextIntoHeader", 0, [](BlockHeader& h) { h.Next = 18; }, kBlobCorrupt},
        DamageCase{"NextBackToFirst", 1, [](BlockHeader& h) { h.Next = 512; }, kBlobCorrupt},
        DamageCase{"NextToItself", 1, [](BlockHeader& h) { h.Next = 1024; }, kBlobCorrupt},
        DamageCase{"EndsEarly", 1, [](BlockHeader& h) { h.Next = 0; }, kEndOfBlob},
        DamageCase{"ShortBlock", 1, [](BlockHeader& h) { h.Used = 10; }, kEndOfBlob},
        DamageCase{"UsedBeyondArea", 1, [](BlockHeader& h) { h.Used = 600; }, kBlobCorrupt},
        DamageCase{"HugeLength", 0, [](BlockHeader& h) { h.TotalLength = 0xFFFFFFF0u; },
                   kEndOfBlob}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST_F(BlobValueTest, ALoopThroughFullBlocksIsCaughtBeforeTheLengthRunsOut) {
    // Three full blocks whose last links back to the first: reading the
    // stated length would wrap round and return the first block's bytes.
    Store(Pattern(10), 1);
    // The small value holds block 0, so these 1482 bytes fill blocks 1 to 3, at 1024, 1536 and
    // 2048.
    const std::int32_t first = Store(Pattern(494 * 3), 5);
    // With 1976 bytes stated, the reader still wants 494 after the third block and follows its
    // link back to 1024.
    Damage(Block(1), [](BlockHeader& h) { h.TotalLength = 494 * 4; });
    Damage(Block(3), [](BlockHeader& h) { h.Next = 1024; });
    EXPECT_EQ(CodeOf([&] { Load(first, 5); }), kBlobCorrupt);
}

TEST_F(BlobValueTest, ASlotPointingOutsideTheFileIsCorruption) {
    Store(Pattern(10), 5);
    // The file ends at 1024, so the first offset lies just past the last block. 700 is not on a
    // block boundary, and -3 is negative.
    for (const std::int32_t first : {1024, 700, -3})
        EXPECT_EQ(CodeOf([&] { Load(first, 5); }), kBlobCorrupt) << first;
    EXPECT_EQ(blob_.Header().EndOffset, 1024) << "reading never appends";
}

// A rewrite names the stamp it expects on the old chain. Here it expects 4 and finds 5, so it
// raises and the stored value stays readable under its own stamp.
TEST_F(BlobValueTest, RewritingAChainThatIsNotThisValuesIsRefused) {
    const std::int32_t first = Store(Pattern(10), 5);
    EXPECT_EQ(CodeOf([&] { Store(Pattern(10), 7, first, 4); }), kRecordChanged);
    EXPECT_EQ(Load(first, 5), Pattern(10));
}

TEST_F(BlobValueTest, RewritingADamagedChainNeverTouchesAnotherValue) {
    const std::int32_t first = Store(Pattern(1000), 5);
    const std::int32_t other = Store(Pattern(1000, 9), 6);
    // The first value has blocks 0 to 2 and the other starts at block 3. The new 1400 bytes need
    // three blocks, so following this link would overwrite the other value's first block.
    Damage(Block(1), [&](BlockHeader& h) { h.Next = static_cast<std::uint32_t>(other); });
    EXPECT_EQ(CodeOf([&] { Store(Pattern(1400), 8, first, 5); }), kBlobCorrupt);
    EXPECT_EQ(Load(other, 6), Pattern(1000, 9));
}

// The bad link is in the last block, so blocks 0 and 1 look sound when met. An empty free chain
// afterwards shows that the whole chain is checked before the first block is freed.
TEST_F(BlobValueTest, FreeingADamagedChainRaisesBeforeFreeingAnything) {
    const std::int32_t first = Store(Pattern(1400), 5);
    Damage(Block(2), [](BlockHeader& h) { h.Next = 512; });
    TBlobBuffer buffer(blob_, nullptr, kField, kRecord, first, 5);
    EXPECT_EQ(CodeOf([&] { buffer.FreeBlob(); }), kBlobCorrupt);
    EXPECT_EQ(blob_.Header().FreeHead, 0);
    EXPECT_EQ(buffer.FirstBlock(), first);
}

// Freeing is more lenient than rewriting: the chain has stamp 5 and the buffer expects 4, yet all
// three blocks go and the first is restamped 4.
TEST_F(BlobValueTest, FreeingToleratesAFirstBlockStampedOtherwise) {
    const std::int32_t first = Store(Pattern(1000), 5);
    TBlobBuffer buffer(blob_, nullptr, kField, kRecord, first, 4);
    buffer.FreeBlob();
    EXPECT_EQ(buffer.FirstBlock(), 0);
    Flush();
    EXPECT_EQ(StoredBlock(512).Stamp, 4u) << "taken over with the expected stamp";
    EXPECT_EQ(StoredHeader().FreeHead, Block(2));
}

class BlobChainReportTest : public BlobFileFixture {
protected:
    std::vector<std::string> messages_;
    // Collects the reports in messages_. TolerateStamps keeps its default, under which a wrong
    // first stamp is reported.
    TChainFreeOptions Options(bool checkOnly) {
        TChainFreeOptions options;
        options.CheckOnly = checkOnly;
        options.Report = [this](const std::string& text) { messages_.push_back(text); };
        return options;
    }
};

// The result is what the record's slot should hold afterwards: the old offset when only checking,
// 0 once repaired.
TEST_F(BlobChainReportTest, ReportsAWrongFirstStampAndClearsTheSlotWhenRepairing) {
    const std::int32_t first = Store(Pattern(1000), 5);
    EXPECT_EQ(FreeBlobChain(blob_, first, 4, 12, Options(true)), first);
    EXPECT_EQ(FreeBlobChain(blob_, first, 4, 12, Options(false)), 0);
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0],
              "Invalid BLOB offset in BLOB file for physical record # 12, error not fixed");
    EXPECT_EQ(messages_[1],
              "Invalid BLOB offset in BLOB file for physical record # 12, error fixed");
    EXPECT_EQ(blob_.Header().FreeHead, 0) << "another value's chain is left alone";
}

TEST_F(BlobChainReportTest, ReportsBrokenLinksAndFreesOnlyWhatLiesBefore) {
    const std::int32_t first = Store(Pattern(1400), 5);
    // No block starts at 9999, so the chain breaks after block 1 and block 2 can no longer be
    // reached through it.
    Damage(Block(1), [](BlockHeader& h) { h.Next = 9999; });
    EXPECT_EQ(FreeBlobChain(blob_, first, 5, 3, Options(true)), first);
    EXPECT_EQ(blob_.Header().FreeHead, 0) << "checking frees nothing";
    EXPECT_EQ(FreeBlobChain(blob_, first, 5, 3, Options(false)), 0);
    EXPECT_EQ(blob_.Header().FreeHead, Block(1));
    // Allocation hands out the free chain from its head: block 1, then block 0. The next one is
    // new, at the end of the file, since block 2 was never freed.
    EXPECT_EQ(blob_.AllocateBlock()->Offset(), Block(1));
    EXPECT_EQ(blob_.AllocateBlock()->Offset(), Block(0));
    EXPECT_EQ(blob_.AllocateBlock()->Offset(), Block(3)) << "the block past the break stays";
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1],
              "Invalid intra-block pointer in BLOB file for physical record # 3, error fixed");
}

TEST_F(BlobChainReportTest, ReportsALoop) {
    const std::int32_t first = Store(Pattern(1400), 5);
    // Links the last block back to block 1. The head checked below is block 2, so freeing gets to
    // the end of the chain before the repeat stops it.
    Damage(Block(2), [](BlockHeader& h) { h.Next = 1024; });
    EXPECT_EQ(FreeBlobChain(blob_, first, 5, 8, Options(false)), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "Recursive intra-block pointer in BLOB file for physical record # 8, error fixed");
    EXPECT_EQ(blob_.Header().FreeHead, Block(2));
}

// A cursor that reports a change by another user a given number of times.
struct TChangingCursor : TChangeCheck {
    // Must be set before a change is reported, as TableChanged then uses it.
    TBlobFile* file = nullptr;
    // Reports left to give; each one lowers it, and at 0 the table counts as unchanged.
    int changes = 0;
    int asked = 0;
    bool TableChanged() override {
        ++asked;
        if (changes == 0)
            return false;
        --changes;
        // Empties the cache, so the restarted read has to fetch its blocks again.
        file->DropBlockCache();
        return true;
    }
};

TEST_F(BlobValueTest, AReadStartsOverWhenTheCursorSeesChanges) {
    const std::int32_t first = Store(Pattern(3000), 5);
    // The value must be in the file before the cache is dropped, as the read is to come from
    // there.
    Flush();
    blob_.DropBlockCache();
    TChangingCursor cursor;
    cursor.file = &blob_;
    cursor.changes = 2;
    TBlobBuffer buffer(blob_, &cursor, kField, kRecord, first, 5);
    buffer.ReadBlob();
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.Bytes().begin(), buffer.Bytes().end()),
              Pattern(3000));
    EXPECT_EQ(cursor.changes, 0);
    // 3000 bytes take seven blocks, which come in two runs: 2 refusals + 2 runs = 4 questions.
    EXPECT_EQ(cursor.asked, 4) << "two refused starts, then once for each run read";

    blob_.DropBlockCache();
    // More changes than a read will put up with, so it gives up with an error instead of starting
    // over again.
    cursor.changes = 1000;
    TBlobBuffer giving(blob_, &cursor, kField, kRecord, first, 5);
    EXPECT_EQ(CodeOf([&] { giving.ReadBlob(); }), kRecordChanged) << "but not for ever";
}

}  // namespace
}  // namespace qm::engine
