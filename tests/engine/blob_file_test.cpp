/*
 * Drives a blob file through creation, reopening, allocation, caching, flushing, encryption and
 * undo, and checks both the state in memory and the bytes in the file. Blocks are handed out as
 * pins and changed in the cache; a change reaches the file when the blocks are flushed, and a
 * flush passes over blocks that are still pinned. The tests therefore release a block first, then
 * flush, and drop the cache where a later fetch must come from the file. Raw writes that go around
 * the cache stand in for damage or for another program's changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "blob_test_support.h"
#include "engine/engine_error_codes.h"
#include "engine/record_scramble.h"

namespace qm::engine {
namespace {

using testing::BlobFileFixture;
using testing::CodeOf;
using testing::Pattern;

// Each test starts on a new file with 512-byte blocks, so Block(k) is 512 + k * 512 and Block(2)
// is 1536. A block's data begins 18 bytes after its offset, behind the block header, which is why
// raw checks of the file add 18.
class BlobFileTest : public BlobFileFixture {
protected:
    // Appends `count` blocks whose data starts with their index and flushes
    // them, leaving nothing cached.
    void AppendBlocks(int count) {
        // The pin goes out of scope at the end of each round. Were the blocks still pinned, the
        // flush below would skip them.
        for (int k = 0; k < count; ++k) {
            TBlockPin block = blob_.AllocateBlock();
            // The mark is one more than the index, so block 0 carries 1 and a written block
            // differs from a zeroed one. From index 255 on the byte wraps around, so marks tell
            // blocks apart in short files only.
            const auto mark = static_cast<std::uint8_t>(k + 1);
            block->WriteBlockData(0, 1, &mark);
        }
        // The flush has to come before the cache is dropped, because later fetches are meant to
        // find the marks in the file.
        Flush();
        blob_.DropBlockCache();
    }

    std::uint8_t FirstDataByte(TBlock& block) {
        // The byte starts at zero because a read copies only bytes in use: a block without data
        // yields 0 here, the same as a zeroed one.
        std::uint8_t byte = 0;
        block.ReadBlockData(0, 1, &byte);
        return byte;
    }
};

// Creating the file sets up the header in memory only. The first flush writes it as 512 bytes,
// counts that write as change 1 and stores the modified flag in byte 17.
TEST_F(BlobFileTest, NewFileIsAHeaderAfterItsFirstFlush) {
    EXPECT_EQ(blob_.FileLength(), 0) << "nothing is written before the flush";
    Flush();
    const auto bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 512u);
    const BlobFileHeader header = StoredHeader();
    EXPECT_EQ(header.ChangeCounter, 1);
    EXPECT_EQ(header.Version, 4);
    EXPECT_EQ(header.EndOffset, 512);
    EXPECT_EQ(header.FreeHead, 0);
    EXPECT_EQ(bytes[17], 1) << "written because it was modified";
}

// The change counter counts header writes, not changes: an unforced write of an unmodified header
// is skipped and leaves it at 1, while a forced one raises it to 2 and stores a zero flag.
TEST_F(BlobFileTest, HeaderIsWrittenOnlyWhenModifiedOrForced) {
    Flush();
    blob_.WriteBlobHeader(false);
    EXPECT_EQ(StoredHeader().ChangeCounter, 1);
    blob_.WriteBlobHeader(true);
    EXPECT_EQ(StoredHeader().ChangeCounter, 2);
    EXPECT_EQ(FileBytes()[17], 0) << "forced without a change";
}

// A value of 1000 bytes fills two blocks of 494 data bytes and puts 12 in a third, so the file
// ends at Block(3), which is 2048. The counter still reads 1 because neither closing nor opening
// writes the header.
TEST_F(BlobFileTest, ReopeningReadsTheHeaderBack) {
    Store(Pattern(1000), 9);
    Flush();
    blob_.CloseBlobFile();
    blob_.OpenBlobFile();
    EXPECT_EQ(blob_.Header().EndOffset, Block(3));
    EXPECT_EQ(blob_.Header().ChangeCounter, 1);
    EXPECT_FALSE(blob_.Header().Modified);
    EXPECT_EQ(CodeOf([&] { blob_.VerifyBlobFile(); }), 0);
    EXPECT_EQ(Load(Block(0), 9), Pattern(1000));
}

// The new file was never flushed, so it has no bytes when it is closed and the 512-byte header
// cannot be read.
TEST_F(BlobFileTest, OpeningAFileShorterThanItsHeaderFailsAndLeavesItClosed) {
    blob_.CloseBlobFile();
    EXPECT_EQ(CodeOf([&] { blob_.OpenBlobFile(); }), kReadError);
    EXPECT_FALSE(blob_.IsOpen());
}

// Two blob files share one file list and one name, as two users of a table would. Asking whether
// the header changed also takes the new one in: the end offset moves to Block(1) and the second
// question is answered with no.
TEST_F(BlobFileTest, AnotherWritersHeaderIsNoticed) {
    Flush();
    blob_.CloseBlobFile();
    blob_.OpenBlobFile();
    TBlobFile other(files_);
    other.SetFileName("data.BLB");
    other.OpenBlobFile();
    EXPECT_FALSE(blob_.BlobHeaderChanged());
    other.AllocateBlock();
    // The allocation changed only the other writer's header in memory; this write makes it visible
    // to the first.
    other.WriteBlobHeader(false);
    EXPECT_TRUE(blob_.BlobHeaderChanged());
    EXPECT_EQ(blob_.Header().EndOffset, Block(1));
    EXPECT_FALSE(blob_.BlobHeaderChanged());
}

TEST_F(BlobFileTest, VerifyRejectsAForeignVersionAndAFreeChainOutsideTheFile) {
    // The header image is written straight to the file and then read back in, since verification
    // looks at the header held in memory.
    BlobFileHeader header = BlobFileHeader::Empty(0);
    header.Version = 3;
    std::uint8_t image[BlobFileHeader::kSize];
    header.EncodeTo(image);
    blob_.WriteAt(0, image, BlobFileHeader::kSize);
    blob_.ReadBlobHeader();
    EXPECT_EQ(CodeOf([&] { blob_.VerifyBlobFile(); }), kWrongVersion);

    header.Version = 4;
    // An empty file ends at 512, so a free chain starting at 512 names a block that does not
    // exist.
    header.FreeHead = 512;
    header.EncodeTo(image);
    blob_.WriteAt(0, image, BlobFileHeader::kSize);
    blob_.ReadBlobHeader();
    EXPECT_EQ(CodeOf([&] { blob_.VerifyBlobFile(); }), kHeaderCorrupt);
}

// The counter must survive emptying so that other users still notice the change. The flush makes
// it 1, the forced write 2 and the flush after emptying 3; starting over could repeat a value they
// have already seen.
TEST_F(BlobFileTest, EmptyingCutsTheFileAndKeepsTheChangeCounter) {
    Store(Pattern(3000), 1);
    Flush();
    blob_.WriteBlobHeader(true);
    ASSERT_GT(blob_.FileLength(), 512);
    blob_.EmptyBlobFile();
    EXPECT_EQ(blob_.FileLength(), 512);
    // Seven blocks of the old value were in the cache. If emptying left any of them there as
    // changed, this flush would make the file longer again.
    Flush();
    const BlobFileHeader header = StoredHeader();
    EXPECT_EQ(header.ChangeCounter, 3);
    EXPECT_EQ(header.EndOffset, 512);
    EXPECT_EQ(header.FreeHead, 0);
    EXPECT_EQ(blob_.FileLength(), 512) << "no cached block comes back";
    EXPECT_EQ(blob_.AllocateBlock()->Offset(), 512);
}

// One miss on block 2 with a run of five brings in blocks 2 to 6 by a single read. The next four
// fetches are hits, and block 7, just past the run, costs the second read.
TEST_F(BlobFileTest, AMissReadsAheadInOneRun) {
    AppendBlocks(10);
    TBlockPin first = blob_.FetchBlock(nullptr, Block(2), 5, true);
    EXPECT_EQ(FirstDataByte(*first), 3);
    EXPECT_EQ(blob_.Stats().RunReads, 1);
    EXPECT_EQ(blob_.Cache().Size(), 5u);
    for (int k = 3; k < 7; ++k)
        EXPECT_EQ(FirstDataByte(*blob_.FetchBlock(nullptr, Block(k), 1, true)), k + 1);
    EXPECT_EQ(blob_.Stats().RunReads, 1);
    EXPECT_EQ(blob_.Stats().Hits, 4);
    blob_.FetchBlock(nullptr, Block(7), 1, true);
    EXPECT_EQ(blob_.Stats().RunReads, 2);
}

// The run length asked for is only a wish: it is cut at the end of the file, at the read-ahead
// limit, and to one block when read-ahead is not allowed.
TEST_F(BlobFileTest, ReadAheadStopsAtTheEndAndAtTheLimit) {
    AppendBlocks(10);
    blob_.FetchBlock(nullptr, Block(8), 50, true);
    EXPECT_EQ(blob_.Cache().Size(), 2u) << "only two blocks lie before the end";
    blob_.DropBlockCache();
    blob_.FetchBlock(nullptr, Block(0), 50, false);
    EXPECT_EQ(blob_.Cache().Size(), 1u) << "read-ahead not allowed";

    // Creating the file again switches to 64-byte blocks, and Block(k) follows the new size. A
    // full run of 1023 blocks is then 65472 bytes, and 1100 blocks are enough that the limit, not
    // the end of the file, cuts the run.
    Create(64);
    EXPECT_EQ(blob_.ReadAheadLimit(), 1023);
    AppendBlocks(1100);
    blob_.FetchBlock(nullptr, Block(0), 5000, true);
    EXPECT_EQ(blob_.Cache().Size(), 1023u);
}

// A run read from the file may cover blocks the cache already holds. Block 1 is pinned and block 2
// is changed but not pinned, so both must keep their cached contents; block 3 is not cached and
// takes what the file has.
TEST_F(BlobFileTest, ARunDoesNotOverwriteBlocksInUseOrChanged) {
    AppendBlocks(4);
    TBlockPin pinned = blob_.FetchBlock(nullptr, Block(1), 1, false);
    TBlockPin changed = blob_.FetchBlock(nullptr, Block(2), 1, false);
    const std::uint8_t mark = 99;
    changed->WriteBlockData(0, 1, &mark);
    // Without its pin, block 2 is protected by its unsaved change alone.
    changed.Release();
    // These writes bypass the cache, so the file now has 99 in blocks 1 and 3 while the cache
    // still has 2 for block 1.
    blob_.WriteAt(Block(1) + 18, &mark, 1);
    blob_.WriteAt(Block(3) + 18, &mark, 1);

    blob_.FetchBlock(nullptr, Block(0), 4, true);
    EXPECT_EQ(FirstDataByte(*pinned), 2) << "a pinned block is not refreshed";
    EXPECT_EQ(FirstDataByte(*blob_.FetchBlock(nullptr, Block(2), 1, false)), 99);
    EXPECT_EQ(FirstDataByte(*blob_.FetchBlock(nullptr, Block(3), 1, false)), 99)
        << "an idle block is taken from the run";
}

// Neighbouring changed blocks are written together. Blocks 0, 1 and 2 form one run; block 3 is
// unchanged and breaks it, so block 4 needs a second write.
TEST_F(BlobFileTest, FlushWritesEachRunOfNeighboursOnce) {
    AppendBlocks(6);
    const std::uint8_t marks[] = {10, 11, 12, 13};
    const int changed[] = {0, 1, 2, 4};
    for (int i = 0; i < 4; ++i)
        blob_.FetchBlock(nullptr, Block(changed[i]), 1, false)->WriteBlockData(0, 1, &marks[i]);
    // Filling the file has already counted some writes, so only the difference is checked.
    const auto writesBefore = blob_.Stats().RunWrites;
    EXPECT_TRUE(blob_.FlushBlocks());
    EXPECT_EQ(blob_.Stats().RunWrites - writesBefore, 2) << "blocks 0-2, then block 4";
    const auto bytes = FileBytes();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bytes[Block(changed[i]) + 18], marks[i]);
    EXPECT_EQ(bytes[Block(3) + 18], 4);
    EXPECT_FALSE(blob_.FlushBlocks()) << "nothing is left dirty";
}

// The result of a flush tells whether anything was written, not whether everything is clean: with
// the only changed block pinned it is false, and the change stays waiting until the pin is gone.
TEST_F(BlobFileTest, FlushLeavesPinnedBlocksForLater) {
    TBlockPin block = blob_.AllocateBlock();
    const std::uint8_t mark = 5;
    block->WriteBlockData(0, 1, &mark);
    EXPECT_FALSE(blob_.FlushBlocks());
    block.Release();
    EXPECT_TRUE(blob_.FlushBlocks());
    EXPECT_EQ(FileBytes()[512 + 18], 5);
}

// With 512-byte blocks the cache normally holds 131070 / 512 = 255 blocks. The loop allocates 256,
// so the last one finds the cache full of changed blocks, which must be written before one can be
// given up.
TEST_F(BlobFileTest, AFullCacheFlushesToMakeRoom) {
    const std::size_t capacity = blob_.Cache().NormalCapacity();
    ASSERT_EQ(capacity, 131070u / 512);
    for (std::size_t k = 0; k <= capacity; ++k) {
        const std::uint8_t mark = 1;
        // The pin is a temporary that ends with this statement. The block is left changed but free
        // to be evicted.
        blob_.AllocateBlock()->WriteBlockData(0, 1, &mark);
    }
    EXPECT_EQ(blob_.Cache().Size(), capacity);
    EXPECT_GE(blob_.FileLength(), Block(static_cast<std::int32_t>(capacity)))
        << "the dirty blocks were written to free an entry";
}

// While the table holds its changes, a full cache may not write them to make room, so it grows by
// 255 entries, from 255 to 510. Once the changes are flushed, trimming brings it back to its
// normal size.
TEST_F(BlobFileTest, ACacheHoldingChangesGrowsInstead) {
    table_.Holds = true;
    const std::size_t capacity = blob_.Cache().NormalCapacity();
    for (std::size_t k = 0; k <= capacity; ++k) {
        const std::uint8_t mark = 1;
        blob_.AllocateBlock()->WriteBlockData(0, 1, &mark);
    }
    EXPECT_EQ(blob_.Cache().Capacity(), capacity + 255);
    EXPECT_EQ(blob_.FileLength(), 0) << "nothing written while changes are held";
    table_.Holds = false;
    Flush();
    blob_.TrimBlockCache();
    EXPECT_EQ(blob_.Cache().Size(), capacity);
    EXPECT_EQ(blob_.Cache().Capacity(), capacity);
}

// Trimming gives up only blocks that are unchanged and unpinned, even if the cache then stays
// above its normal size. Of 265 changed blocks none can go at first; after the flush ten can.
TEST_F(BlobFileTest, TrimmingKeepsChangedAndPinnedBlocks) {
    table_.Holds = true;
    const std::size_t capacity = blob_.Cache().NormalCapacity();
    for (std::size_t k = 0; k < capacity + 10; ++k) {
        const std::uint8_t mark = 1;
        blob_.AllocateBlock()->WriteBlockData(0, 1, &mark);
    }
    const std::int32_t last = Block(static_cast<std::int32_t>(capacity + 9));
    blob_.TrimBlockCache();
    EXPECT_EQ(blob_.Cache().Size(), capacity + 10) << "every block is dirty";
    table_.Holds = false;
    // The flush skips this block because it is pinned, so the trim must leave it where it is. The
    // pointer comparison below shows that it is still the same object in the cache.
    TBlockPin pinned = blob_.FetchBlock(nullptr, last, 1, false);
    blob_.FlushBlocks();
    blob_.TrimBlockCache();
    EXPECT_EQ(blob_.Cache().Size(), capacity);
    EXPECT_EQ(blob_.Cache().Peek(last), &*pinned);
}

TEST_F(BlobFileTest, ACacheOfPinnedBlocksRefusesMore) {
    // The vector keeps every pin alive. A flush cannot free an entry then, and one block beyond
    // the normal capacity is refused.
    std::vector<TBlockPin> pins;
    for (std::size_t k = 0; k < blob_.Cache().NormalCapacity(); ++k)
        pins.push_back(blob_.AllocateBlock());
    EXPECT_EQ(CodeOf([&] { blob_.AllocateBlock(); }), kBlobCorrupt);
}

TEST_F(BlobFileTest, RefusesBlockOffsetsOutsideTheFile) {
    AppendBlocks(3);
    // The file ends at Block(3). In turn these are the header, a place inside it, an unaligned
    // offset, the data area of a block, a block past the end and a negative offset.
    for (const std::int32_t offset : {0, 100, 513, Block(1) + 18, Block(4), -512})
        EXPECT_EQ(CodeOf([&] { blob_.FetchBlock(nullptr, offset, 1, false); }), kBlobCorrupt)
            << offset;
}

// The header claims ten blocks, but the file holds nothing beyond the header. A table that does
// not accept short reads reports a failed read; one that does gets past that, and the missing
// block counts as corruption.
TEST_F(BlobFileTest, ABlockMissingFromTheFileIsAReadErrorOrCorruption) {
    BlobFileHeader header = BlobFileHeader::Empty(0);
    header.EndOffset = Block(10);
    std::uint8_t image[BlobFileHeader::kSize];
    header.EncodeTo(image);
    blob_.WriteAt(0, image, BlobFileHeader::kSize);
    blob_.ReadBlobHeader();
    EXPECT_EQ(CodeOf([&] { blob_.FetchBlock(nullptr, Block(3), 4, true); }), kReadError);
    table_.ShortReads = true;
    EXPECT_EQ(CodeOf([&] { blob_.FetchBlock(nullptr, Block(3), 4, true); }), kBlobCorrupt);
}

// The limit applies to where a new block starts. A file that ends exactly at the limit may grow by
// one more block, and the end offset is then beyond it, so the next allocation is refused. Only
// the header is set up for this; the file itself stays small.
TEST_F(BlobFileTest, TheFileIsFullPastTwoBillionBytes) {
    BlobFileHeader header = BlobFileHeader::Empty(0);
    header.EndOffset = TBlobFile::kMaxEndOffset;
    std::uint8_t image[BlobFileHeader::kSize];
    header.EncodeTo(image);
    blob_.WriteAt(0, image, BlobFileHeader::kSize);
    blob_.ReadBlobHeader();
    EXPECT_EQ(blob_.AllocateBlock()->Offset(), TBlobFile::kMaxEndOffset);
    EXPECT_EQ(CodeOf([&] { blob_.AllocateBlock(); }), kTableFull);
    blob_.DropBlockCache();
}

// Freed blocks form a chain that is used last in, first out. Freeing block 0 and then block 2
// makes 2 the head with 0 behind it, so allocation hands out 2, then 0, and then extends the file
// at Block(3).
TEST_F(BlobFileTest, AllocationTakesTheMostRecentlyFreedBlockZeroed) {
    std::vector<std::int32_t> offsets;
    for (int k = 0; k < 3; ++k) {
        TBlockPin block = blob_.AllocateBlock();
        const std::uint8_t mark = 7;
        block->WriteBlockData(0, 1, &mark);
        // Data and stamp are set to nonzero values so that anything left over in a reused block
        // would show.
        block->SetStamp(42);
        offsets.push_back(block->Offset());
    }
    blob_.FreeBlock(*blob_.FetchBlock(nullptr, offsets[0], 1, false));
    blob_.FreeBlock(*blob_.FetchBlock(nullptr, offsets[2], 1, false));
    EXPECT_EQ(blob_.Header().FreeHead, offsets[2]);

    TBlockPin reused = blob_.AllocateBlock();
    EXPECT_EQ(reused->Offset(), offsets[2]);
    EXPECT_EQ(reused->Stamp(), 0u);
    EXPECT_EQ(reused->Next(), 0u);
    EXPECT_EQ(FirstDataByte(*reused), 0);
    EXPECT_EQ(blob_.Header().FreeHead, offsets[0]);
    EXPECT_EQ(blob_.AllocateBlock()->Offset(), offsets[0]);
    EXPECT_EQ(blob_.Header().FreeHead, 0);
    EXPECT_EQ(blob_.AllocateBlock()->Offset(), Block(3)) << "then the file grows";
}

// The link in a free block is checked before the block is taken. A block linking to itself would
// be handed out again and again, and Block(7) lies past the end at Block(2).
TEST_F(BlobFileTest, AFreeChainThatTurnsBackOrLeavesTheFileIsRefused) {
    AppendBlocks(2);
    blob_.FreeBlock(*blob_.FetchBlock(nullptr, Block(1), 1, false));
    Damage(Block(1), [&](BlockHeader& h) { h.Next = static_cast<std::uint32_t>(Block(1)); });
    EXPECT_EQ(CodeOf([&] { blob_.AllocateBlock(); }), kBlobCorrupt);
    EXPECT_EQ(blob_.Header().FreeHead, Block(1)) << "a refused allocation changes nothing";

    Damage(Block(1), [&](BlockHeader& h) { h.Next = static_cast<std::uint32_t>(Block(7)); });
    EXPECT_EQ(CodeOf([&] { blob_.AllocateBlock(); }), kBlobCorrupt);
}

// The block is freed while a pin on it is still held, so it heads the free chain and is in use at
// once. Handing it out would give two holders the same block.
TEST_F(BlobFileTest, AFreeBlockInUseIsNotHandedOutAgain) {
    AppendBlocks(1);
    TBlockPin inUse = blob_.FetchBlock(nullptr, Block(0), 1, false);
    blob_.FreeBlock(*inUse);
    EXPECT_EQ(CodeOf([&] { blob_.AllocateBlock(); }), kBlobCorrupt);
}

// A block has 512 - 18 = 494 data bytes. Offset and length are judged together, so 485 bytes at
// offset 10 are refused because they would end at 495.
TEST_F(BlobFileTest, BlockDataAccessIsBoundedByTheDataArea) {
    TBlockPin block = blob_.AllocateBlock();
    std::vector<std::uint8_t> bytes(600);
    EXPECT_EQ(CodeOf([&] { block->WriteBlockData(0, 495, bytes.data()); }), kInvalidBlobLength);
    EXPECT_EQ(CodeOf([&] { block->WriteBlockData(10, 485, bytes.data()); }), kInvalidBlobLength);
    EXPECT_EQ(CodeOf([&] { block->ReadBlockData(0, 495, bytes.data()); }), kInvalidBlobLength);
    EXPECT_EQ(block->WriteBlockData(0, 494, bytes.data()), 494);
    EXPECT_EQ(block->Used(), 494);
    // A write also sets where the data ends: after 494 bytes are in use, writing 10 at the start
    // brings the count down to 10.
    block->WriteBlockData(0, 10, bytes.data());
    EXPECT_EQ(block->ReadBlockData(0, 494, bytes.data()), 10) << "only the bytes in use";
}

TEST_F(BlobFileTest, AUsedCountBeyondTheDataAreaIsCorruption) {
    AppendBlocks(1);
    Damage(Block(0), [](BlockHeader& h) { h.Used = 495; });
    std::vector<std::uint8_t> bytes(494);
    TBlockPin block = blob_.FetchBlock(nullptr, Block(0), 1, false);
    // The fetch itself succeeds and the read asks for a permitted 494 bytes, so the error comes
    // from the stored count alone.
    EXPECT_EQ(CodeOf([&] { block->ReadBlockData(0, 494, bytes.data()); }), kBlobCorrupt);
}

// The stored stamp and link are already zero, so setting them to zero must not cause a needless
// write.
TEST_F(BlobFileTest, SettersMarkABlockDirtyOnlyWhenTheValueChanges) {
    AppendBlocks(1);
    TBlockPin block = blob_.FetchBlock(nullptr, Block(0), 1, false);
    block->SetStamp(0);
    block->SetNext(0);
    EXPECT_FALSE(block->IsDirty());
    block->SetTotalLength(3);
    EXPECT_TRUE(block->IsDirty());
}

TEST_F(BlobFileTest, BlockSizesNoBlockCanHaveAreRefused) {
    EXPECT_EQ(CodeOf([&] { blob_.SetBlockSize(63); }), kBlobSettings);
    EXPECT_EQ(CodeOf([&] { blob_.SetBlockSize(1 << 20); }), kBlobSettings);
}

// The 600 bytes split into 494 and 106 over two blocks, so the file ends at 512 + 2 * 512 = 1536.
TEST_F(BlobFileTest, AnEncryptedTableScramblesHeaderAndBlocksInTheFile) {
    blob_.SetEncrypted(true);
    const auto value = Pattern(600);
    Store(value, 0x01020304);
    Flush();
    auto bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 512u + 2 * 512u);
    EXPECT_NE(bytes[8], 4) << "the version byte is not plain";

    // Scrambling the stored bytes a second time makes them plain again. The header is unscrambled
    // with its own start value, the block image with the block routine.
    std::span<std::uint8_t> header(bytes.data(), BlobFileHeader::kSize);
    ScrambleBytes(header, kRecordScrambleStart);
    BlobFileHeader plainHeader;
    plainHeader.DecodeFrom(header.first<BlobFileHeader::kSize>());
    EXPECT_EQ(plainHeader.Version, 4);
    EXPECT_EQ(plainHeader.EndOffset, 1536);

    // The second block starts at 1024. Its header links back to 512, and its data continues the
    // value at byte 494.
    const std::span<std::uint8_t> second(bytes.data() + 1024, 512);
    ScrambleBlockImage(second);
    BlockHeader block;
    std::vector<std::uint8_t> data(494);
    DecodeBlockImage(second, block, data);
    EXPECT_EQ(block.Previous, 512u);
    EXPECT_EQ(block.Stamp, 0x01020304u);
    EXPECT_EQ(block.Used, 106);
    EXPECT_TRUE(std::equal(value.begin() + 494, value.end(), data.begin()));

    blob_.CloseBlobFile();
    blob_.OpenBlobFile();
    EXPECT_EQ(blob_.Header().EndOffset, 1536);
    EXPECT_EQ(Load(512, 0x01020304), value);
}

// Relinking a chain takes blocks in for their headers alone: only the
// header is read and written back, the data area stays the file's, and a
// later fetch of the whole block reads it in under the changed header, on a
// plain and on an encrypted table, and after a change is undone.
class BlobHeaderOnlyTest : public BlobFileTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        BlobFileTest::SetUp();
        // Encryption is chosen before the first flush, so no plain bytes have reached the file yet
        // and the header and the three blocks are all stored in the same form.
        blob_.SetEncrypted(GetParam());
        AppendBlocks(3);
    }

    // The block's header and data area as the file holds them, unscrambled.
    std::pair<BlockHeader, std::vector<std::uint8_t>> StoredImage(int k) {
        const auto bytes = FileBytes();
        std::vector<std::uint8_t> image(bytes.begin() + Block(k), bytes.begin() + Block(k) + S());
        if (GetParam())
            ScrambleBlockImage(image);
        BlockHeader header;
        std::vector<std::uint8_t> data(static_cast<std::size_t>(blob_.Geometry().Payload()));
        DecodeBlockImage(image, header, data);
        return {header, data};
    }
};

// A block taken in by its header has no valid data area in memory. Writing it out whole would
// destroy the data in the file, so the data area is compared before and after.
TEST_P(BlobHeaderOnlyTest, OnlyTheHeaderIsReadAndWritten) {
    const auto before = StoredImage(1);
    {
        TBlockPin block = blob_.FetchBlockHeader(Block(1));
        EXPECT_TRUE(block->HeaderOnly());
        EXPECT_EQ(block->Used(), before.first.Used);
        block->SetNext(static_cast<std::uint32_t>(Block(2)));
    }
    const auto writesBefore = blob_.Stats().RunWrites;
    EXPECT_TRUE(blob_.FlushBlocks());
    EXPECT_EQ(blob_.Stats().RunWrites - writesBefore, 1);
    const auto after = StoredImage(1);
    EXPECT_EQ(after.first.Next, static_cast<std::uint32_t>(Block(2)));
    EXPECT_EQ(after.first.Used, before.first.Used);
    EXPECT_EQ(after.second, before.second) << "the data area is left as it was";
}

// The file still has the old link when the whole block is fetched. Reading the data area must not
// bring the old header back or clear the changed state, or the new link would be lost.
TEST_P(BlobHeaderOnlyTest, AWholeFetchReadsTheDataAreaUnderTheChangedHeader) {
    blob_.FetchBlockHeader(Block(1))->SetNext(static_cast<std::uint32_t>(Block(2)));
    TBlockPin whole = blob_.FetchBlock(nullptr, Block(1), 1, false);
    EXPECT_FALSE(whole->HeaderOnly());
    EXPECT_TRUE(whole->IsDirty());
    EXPECT_EQ(FirstDataByte(*whole), 2);
    EXPECT_EQ(whole->Next(), static_cast<std::uint32_t>(Block(2)));
}

// Blocks 0 and 1 are relinked before the change begins, and blocks 1 and 2 during it. Undoing must
// return to the state at the start of the change, not to the file: block 1 keeps its link to block
// 2, block 0 stays relinked and block 2 loses its new link.
TEST_P(BlobHeaderOnlyTest, UndoingAChangeBringsBackTheHeaderAndTheFilesData) {
    const auto before = StoredImage(1);
    blob_.FetchBlockHeader(Block(1))->SetNext(static_cast<std::uint32_t>(Block(2)));
    blob_.FetchBlockHeader(Block(0))->SetNext(static_cast<std::uint32_t>(Block(1)));
    blob_.BeginChange(nullptr);
    {
        // Block 1 enters the change with only its header in memory and is read in whole during it,
        // so undoing has to deal with a data area that was not there at the start. The 77 written
        // here must not reach the file.
        TBlockPin whole = blob_.FetchBlock(nullptr, Block(1), 1, false);
        const std::uint8_t mark = 77;
        whole->WriteBlockData(0, 1, &mark);
        whole->SetNext(0);
        blob_.FetchBlockHeader(Block(2))->SetNext(static_cast<std::uint32_t>(Block(0)));
    }
    blob_.UndoChange();
    Flush();
    const auto after = StoredImage(1);
    EXPECT_EQ(after.first.Next, static_cast<std::uint32_t>(Block(2)))
        << "the change made before stays";
    EXPECT_EQ(after.second, before.second);
    EXPECT_EQ(StoredImage(2).first.Next, 0u);
    EXPECT_EQ(StoredImage(0).first.Next, static_cast<std::uint32_t>(Block(1)));
    EXPECT_EQ(FirstDataByte(*blob_.FetchBlock(nullptr, Block(1), 1, false)), 2);
}

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, BlobHeaderOnlyTest, ::testing::Bool());

// The read lock is given up before the write lock is requested. While the write lock is held, a
// single byte at either of two places 65533 bytes apart cannot be locked; after unlocking, the
// upper one can.
TEST_F(BlobFileTest, WriteLockCoversEveryReaderByte) {
    ASSERT_TRUE(blob_.LockHeaderForRead());
    blob_.UnlockHeaderForRead();
    ASSERT_TRUE(blob_.LockForWrite());
    EXPECT_FALSE(blob_.File()->LockRange(2147483647 - 1, 1));
    EXPECT_FALSE(blob_.File()->LockRange(2147483647 - 65534, 1));
    blob_.UnlockForWrite();
    EXPECT_TRUE(blob_.File()->LockRange(2147483647 - 1, 1));
}

}  // namespace
}  // namespace qm::engine
