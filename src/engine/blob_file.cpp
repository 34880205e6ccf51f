/*
 * Moves a table's blob blocks between its file and a cache, and keeps the free chain and the end
 * offset from which new blocks are taken. Fetches look in the cache first and read a run or a bare
 * header on a miss; changed blocks stay dirty until a flush writes them back in runs. Room for a
 * block comes from an idle entry, a flush or a larger cache, so almost any fetch can end in
 * writes. During a change the journal notes each block before it is handed out, which holds it
 * back from flushes and lets undo restore it. The block size and encryption setting must be in
 * place before the file is created or opened.
 */
#include "engine/blob_file.h"

#include <algorithm>
#include <array>
#include <random>

#include "engine/engine_error_codes.h"
#include "engine/record_scramble.h"

namespace qm::engine {
namespace {

constexpr std::int32_t kDefaultBlockSize = 512;
// With 512-byte blocks this gives 131070 / 512 = 255 cache entries, and kRunBytes gives runs of at
// most 65535 / 512 = 127 blocks.
constexpr std::int64_t kCacheBytes = 131070;
constexpr std::int64_t kMaxCacheEntries = 32767;
constexpr std::int64_t kRunBytes = 65535;
// While the table holds its changes a full cache grows by this many entries.
constexpr std::size_t kCacheGrowth = 255;

// Lock bytes lie beyond any real data. A reader locks one byte drawn at
// random below kLockTop; the writer's range covers all of them.
constexpr std::int64_t kLockTop = 2147483647;
// Readers draw 1 to 65534, so they lock bytes 2147418113 to 2147483646. The writer's range runs
// from 2147418112 to 2147483646 and so meets every one of them.
constexpr std::int64_t kReaderSpread = 65534;
constexpr std::int64_t kWriteLockAt = 2147418112;
constexpr std::int64_t kWriteLockLength = 65535;

// Counts in unsigned arithmetic because the counter may wrap: 2147483647 is followed by
// -2147483648, where a signed addition would be undefined.
std::int32_t NextCounter(std::int32_t counter) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
}

}  // namespace

TBlobFile::TBlobFile(TFileList& list)
    : TFileHandler(list), geometry_(kDefaultBlockSize), cache_(*this) {}

void TBlobFile::SetBlockSize(std::int64_t blockSize) {
    // Checked while still 64 bits wide, so a huge size cannot pass by being cut down in the cast.
    if (!BlobGeometry::IsValidBlockSize(blockSize))
        Raise(kBlobSettings);
    geometry_ = BlobGeometry(static_cast<std::int32_t>(blockSize));
}

// A block size above 65535 gives 0 here; FetchBlock raises its count to at least one block.
std::int64_t TBlobFile::ReadAheadLimit() const {
    return kRunBytes / geometry_.BlockSize();
}

void TBlobFile::ResetCache() {
    const auto entries = std::min(kCacheBytes / geometry_.BlockSize(), kMaxCacheEntries);
    cache_.Configure(geometry_.Payload(), static_cast<std::size_t>(entries));
    stats_ = TBlobFileStats{};
}

void TBlobFile::CreateBlobFile() {
    CreateNamedFile();
    header_ = BlobFileHeader::Empty(0);
    ResetCache();
}

void TBlobFile::OpenBlobFile() {
    if (IsOpen())
        return;
    OpenNamedFile();
    // A header that cannot be read must not leave the file open: the next call would return at
    // once and work with a header that was never loaded. Decoding is all that happens here;
    // VerifyBlobFile judges the contents.
    try {
        ReadBlobHeader();
    } catch (...) {
        CloseNamedFile();
        throw;
    }
    ResetCache();
}

// Writes neither dirty blocks nor a modified header, so a caller that wants them stored calls
// FlushBlocks and WriteBlobHeader first.
void TBlobFile::CloseBlobFile() {
    if (!IsOpen())
        return;
    cache_.DropAll();
    stats_ = TBlobFileStats{};
    CloseNamedFile();
}

void TBlobFile::ReadHeaderImage(std::span<std::uint8_t, BlobFileHeader::kSize> image) {
    ReadAt(0, image.data(), static_cast<std::int32_t>(image.size()), false);
    if (encrypted_)
        ScrambleBytes(image, kRecordScrambleStart);
}

void TBlobFile::ReadBlobHeader() {
    std::array<std::uint8_t, BlobFileHeader::kSize> image{};
    ReadHeaderImage(image);
    header_.DecodeFrom(image);
}

void TBlobFile::WriteBlobHeader(bool force) {
    if (!force && !header_.Modified)
        return;
    // Counted before encoding, so that the stored image carries the new number and other users see
    // it differ from theirs.
    header_.ChangeCounter = NextCounter(header_.ChangeCounter);
    std::array<std::uint8_t, BlobFileHeader::kSize> image{};
    header_.EncodeTo(image);
    if (encrypted_)
        ScrambleBytes(image, kRecordScrambleStart);
    WriteAt(0, image.data(), static_cast<std::int32_t>(image.size()));
    // Cleared only once the write has returned; if it raises, the header still counts as modified
    // and the next call tries again.
    header_.Modified = false;
}

bool TBlobFile::BlobHeaderChanged() {
    std::array<std::uint8_t, BlobFileHeader::kSize> image{};
    ReadHeaderImage(image);
    BlobFileHeader stored;
    stored.DecodeFrom(image);
    // The counter alone decides. When it differs the stored header replaces this one whole, local
    // modifications included; cached blocks are left as they are.
    if (stored.ChangeCounter == header_.ChangeCounter)
        return false;
    header_ = stored;
    return true;
}

void TBlobFile::VerifyBlobFile() {
    if (const std::uint16_t problem = header_.Problem(geometry_))
        Raise(problem);
    // New blocks go to the end offset, so one beyond the file would grow it
    // to any size the header names at the next new block.
    if (header_.EndOffset != FileLength())
        Raise(kHeaderCorrupt);
}

TBlockPin TBlobFile::FetchBlock(TChangeCheck* check, std::int32_t offset, std::int64_t readAhead,
                                bool readAheadAllowed) {
    if (offset == 0)
        Raise(kBlobCorrupt);
    // Runs before anything is touched, so a step that throws leaves this block, the cache and the
    // header as they were.
    journal_.Step();
    if (offset == header_.EndOffset)
        return AppendBlock();
    if (!geometry_.IsBlockOffset(offset, header_.EndOffset))
        Raise(kBlobCorrupt);
    if (TBlock* cached = FindCached(offset)) {
        // FetchBlockHeader may have cached this block without its data, which a caller of this
        // method expects to find.
        if (cached->HeaderOnly())
            CompleteBlock(*cached);
        cached->Pin();
        return TBlockPin(*cached);
    }
    // Asked only on a miss: a cached block is handed out without the question. It has to come
    // before the read, since blocks and header may both be out of date.
    if (check != nullptr && check->TableChanged())
        return TBlockPin();
    const std::int64_t blocksToEnd = (header_.EndOffset - offset) / geometry_.BlockSize();
    // With 512-byte blocks, offset 1024 and end offset 3072, four blocks remain, so a readAhead of
    // 10 reads 4. A readAhead of 0 still reads the block asked for.
    const std::int64_t count =
        readAheadAllowed
            ? std::max<std::int64_t>(1, std::min({ReadAheadLimit(), readAhead, blocksToEnd}))
            : 1;
    ReadRun(offset, count);
    TBlock* block = cache_.Find(offset);
    // A short read that is accepted may end before one whole block, and then nothing was
    // installed.
    if (block == nullptr)
        Raise(kBlobCorrupt);
    // Entered without saved contents, since the file holds the block as it was; undo then simply
    // discards the cached copy.
    Keep(offset, nullptr);
    block->Pin();
    return TBlockPin(*block);
}

TBlock* TBlobFile::FindCached(std::int32_t offset) {
    TBlock* cached = cache_.Find(offset);
    if (cached != nullptr) {
        ++stats_.Hits;
        Keep(offset, cached);
    }
    return cached;
}

TBlockPin TBlobFile::FetchBlockHeader(std::int32_t offset) {
    journal_.Step();
    if (!geometry_.IsBlockOffset(offset, header_.EndOffset))
        Raise(kBlobCorrupt);
    if (TBlock* cached = FindCached(offset)) {
        cached->Pin();
        return TBlockPin(*cached);
    }
    std::array<std::uint8_t, BlockHeader::kSize> image{};
    // Read before a buffer is taken, so a failed read neither evicts a block nor leaves an entry
    // without contents in the cache.
    ReadStoredBlockHeader(offset, image);
    TBlock& block = TakeBuffer(offset);
    block.LoadHeader(image);
    Keep(offset, nullptr);
    block.Pin();
    return TBlockPin(block);
}

void TBlobFile::PrefetchChain(std::int32_t offset) {
    constexpr int kBlocksAhead = 3;
    if (!geometry_.IsBlockOffset(offset, header_.EndOffset))
        return;
    TFileHandler::PrefetchAt(offset, kBlocksAhead, geometry_.BlockSize());
}

// Reads only what follows the block header. The cached header stays, as it may carry links or a
// stamp that the file does not have yet.
void TBlobFile::CompleteBlock(TBlock& block) {
    const std::int32_t payload = geometry_.Payload();
    readStaging_.Grow(payload);
    const std::span<std::uint8_t> area(readStaging_.Data(), static_cast<std::size_t>(payload));
    if (ReadAt(block.Offset() + static_cast<std::int32_t>(BlockHeader::kSize), area.data(), payload,
               false) != payload) {
        Raise(kBlobCorrupt);
    }
    // The data area is a scrambling run of its own.
    if (encrypted_)
        ScrambleBytes(area, kRecordScrambleStart);
    block.LoadDataArea(area);
}

TBlockPin TBlobFile::AppendBlock() {
    // The ceiling keeps offsets within 32 bits and well below the lock bytes. A block may still
    // start at exactly 2000000000.
    if (header_.EndOffset > kMaxEndOffset)
        Raise(kTableFull);
    if (!geometry_.IsEndOffset(header_.EndOffset))
        Raise(kBlobCorrupt);
    // Noted before the buffer is taken, because taking one can flush, and no flush may write a
    // block of the open change.
    Keep(header_.EndOffset, nullptr);
    TBlock& block = TakeBuffer(header_.EndOffset);
    block.Pin();
    // Moved only after a buffer was found, so a failure above leaves the end of the file where it
    // was. The file itself grows when the block is flushed.
    header_.EndOffset += geometry_.BlockSize();
    header_.Modified = true;
    return TBlockPin(block);
}

// Tries the cheapest source first: an unused entry, then the idle block used longest ago, then a
// flush that may make blocks idle, then growth. Outside a change, and with an owner that does not
// hold changes, finding nothing is an error instead of a reason to grow.
TBlock& TBlobFile::TakeBuffer(std::int32_t offset) {
    if (!cache_.IsFull())
        return cache_.Add(offset);
    TBlock* idle = cache_.LeastRecentIdle();
    if (idle == nullptr && !HoldsChanges()) {
        FlushBlocks();
        idle = cache_.LeastRecentIdle();
    }
    if (idle != nullptr)
        return cache_.Reuse(*idle, offset);
    // The blocks an open change took in hand stay until it ends.
    if (!HoldsChanges() && !journal_.IsOpen())
        Raise(kBlobCorrupt);
    cache_.Grow(kCacheGrowth);
    return cache_.Add(offset);
}

void TBlobFile::ReadRun(std::int32_t first, std::int64_t count) {
    // Blocks of the run are kept out of flushes while it is installed: the
    // bytes read would otherwise overwrite what the flush just wrote.
    struct RunScope {
        TBlobFile& file;
        RunScope(TBlobFile& f, std::int32_t start, std::int64_t length) : file(f) {
            file.runStart_ = start;
            file.runLength_ = length;
        }
        // Done in the destructor so that it also happens when the read or an install throws;
        // otherwise later flushes would go on skipping these offsets.
        ~RunScope() { file.runLength_ = 0; }
    } scope(*this, first, count);

    const std::int64_t blockSize = geometry_.BlockSize();
    readStaging_.Grow(count * blockSize);
    const std::int32_t read =
        ReadAt(first, readStaging_.Data(), static_cast<std::int32_t>(count * blockSize),
               AcceptsShortReads());
    ++stats_.RunReads;
    // Drops a partial block at the end: 1300 bytes read with 512-byte blocks make 2 whole blocks,
    // and the last 276 bytes are ignored.
    const std::int64_t whole = read / blockSize;
    // The asked block goes in last, so that making room for the others
    // cannot push it out again.
    for (std::int64_t i = 1; i < whole; ++i)
        Install(static_cast<std::int32_t>(first + i * blockSize),
                readStaging_.Data() + i * blockSize);
    if (whole > 0)
        Install(first, readStaging_.Data());
}

void TBlobFile::Install(std::int32_t offset, std::uint8_t* image) {
    // The staging bytes are scratch, so they are unscrambled where they lie.
    const std::span<std::uint8_t> bytes(image, static_cast<std::size_t>(geometry_.BlockSize()));
    if (encrypted_)
        ScrambleBlockImage(bytes);
    if (TBlock* cached = cache_.Peek(offset)) {
        // A dirty copy is newer than the file, and a pinned one is in someone's hands, so neither
        // may be overwritten by read-ahead.
        if (!cached->IsDirty() && cached->PinCount() == 0)
            cached->Load(bytes);
        return;
    }
    // Taking a buffer can flush while `bytes` still points into readStaging_. Flushes therefore
    // build their images in writeStaging_; sharing one buffer would destroy the rest of the run.
    TakeBuffer(offset).Load(bytes);
}

bool TBlobFile::InRunBeingRead(std::int32_t offset) const {
    return runLength_ > 0 && offset >= runStart_ &&
           offset < runStart_ + runLength_ * geometry_.BlockSize();
}

BlockHeader TBlobFile::ReadBlockHeaderAt(std::int32_t offset) {
    if (!geometry_.IsBlockOffset(offset, header_.EndOffset))
        Raise(kBlobCorrupt);
    // Peek leaves hit counts and the journal alone, and the cached header wins because it may be
    // newer than the stored one.
    if (const TBlock* cached = cache_.Peek(offset))
        return cached->Header();
    std::array<std::uint8_t, BlockHeader::kSize> image{};
    ReadStoredBlockHeader(offset, image);
    BlockHeader header;
    header.DecodeFrom(image);
    return header;
}

void TBlobFile::ReadStoredBlockHeader(std::int32_t offset,
                                      std::span<std::uint8_t, BlockHeader::kSize> image) {
    if (ReadAt(offset, image.data(), BlockHeader::kSize, false) != BlockHeader::kSize)
        Raise(kBlobCorrupt);
    // The header is a scrambling run of its own.
    if (encrypted_)
        ScrambleBlockImage(image);
}

TBlockPin TBlobFile::AllocateBlock() {
    journal_.Step();
    const std::int32_t freeHead = header_.FreeHead;
    if (freeHead == 0)
        return AppendBlock();
    if (!geometry_.IsBlockOffset(freeHead, header_.EndOffset))
        Raise(kBlobCorrupt);
    // Its data is cleared anyway, so only the header is read.
    TBlockPin block = FetchBlockHeader(freeHead);
    // Taken before Reset clears the block. With free head 1024 linking to 1536, the caller gets
    // 1024 and 1536 becomes the head; a link of 0 empties the chain, and the next call appends.
    const std::uint32_t next = block->Next();
    // A free block that is in use, or a free chain that turns back on itself
    // or leaves the file, would hand out one block twice.
    const bool nextIsValid = next == 0 || (next != static_cast<std::uint32_t>(freeHead) &&
                                           geometry_.IsBlockOffset(next, header_.EndOffset));
    // This method's own pin counts as one, so a second means that somebody is using a block listed
    // as free.
    if (block->PinCount() > 1 || !nextIsValid)
        Raise(kBlobCorrupt);
    header_.FreeHead = static_cast<std::int32_t>(next);
    header_.Modified = true;
    block->Reset();
    return block;
}

// The journal keeps the pointer, not a copy, so `step` must outlive the change.
void TBlobFile::BeginChange(const TChangeStep* step) {
    headerBefore_ = header_;
    rewritten_.clear();
    journal_.Open(step);
}

void TBlobFile::EndChange() {
    rewritten_.clear();
    journal_.Close();
}

// Only the first call for an offset within a change makes an entry, so what is saved is the state
// before the change, not one from the middle of it.
void TBlobFile::Keep(std::int32_t offset, const TBlock* cached) {
    const bool dirty = cached != nullptr && cached->IsDirty();
    if (auto* entry = journal_.Enter(offset, dirty); entry != nullptr && dirty)
        cached->SaveContents(entry->Before);
}

void TBlobFile::UndoChange() {
    journal_.UndoEach([this](const auto& entry) {
        TBlock* block = cache_.Peek(static_cast<std::int32_t>(entry.Key));
        if (block == nullptr)
            return;
        if (entry.Kept)
            block->RestoreContents(entry.Before);
        else
            cache_.Discard(*block);
    });
    // Goes backwards so that, should an offset appear twice, its oldest header is written last and
    // remains.
    for (auto block = rewritten_.rbegin(); block != rewritten_.rend(); ++block)
        WriteBlockHeader(block->Offset, block->Header);
    rewritten_.clear();
    header_ = headerBefore_;
    journal_.Close();
}

void TBlobFile::FreeBlockAt(std::int32_t offset, const BlockHeader& stored, std::uint32_t stamp) {
    // A cached block has to change in the cache even in a memory file, or its copy there would
    // keep the old link and stamp.
    if (!InMemory() || cache_.Peek(offset) != nullptr) {
        // Through the cache, which writes nothing a change holds.
        const TBlockPin block = FetchBlockHeader(offset);
        block->SetStamp(stamp);
        FreeBlock(*block);
        return;
    }
    // The other path steps inside FetchBlockHeader; this one bypasses it and has to do so itself.
    journal_.Step();
    BlockHeader freed = stored;
    freed.Stamp = stamp;
    freed.Next = static_cast<std::uint32_t>(header_.FreeHead);
    // Remembered before the write, so that undo already knows the old header when the file
    // changes.
    if (journal_.IsOpen())
        rewritten_.push_back(TChainBlock{offset, stored});
    WriteBlockHeader(offset, freed);
    header_.FreeHead = offset;
    header_.Modified = true;
}

void TBlobFile::FreeBlock(TBlock& block) {
    // The old head must be linked before it is replaced: with head 1024, freeing 2560 makes 2560
    // point to 1024 and become the head. The next AllocateBlock returns 2560.
    block.SetNext(static_cast<std::uint32_t>(header_.FreeHead));
    header_.FreeHead = block.Offset();
    header_.Modified = true;
}

bool TBlobFile::FlushBlocks() {
    std::vector<TBlock*> dirty;
    bool wroteHeaders = false;
    for (TBlock* block : cache_.InOffsetOrder()) {
        // Left dirty for a later flush: blocks in use, blocks of the run being installed and
        // blocks the open change may have to restore.
        if (!block->IsDirty() || block->PinCount() > 0 || InRunBeingRead(block->Offset()) ||
            journal_.Holds(block->Offset())) {
            continue;
        }
        // Without its data area in memory such a block cannot join a run, as a whole-block write
        // would need data it lacks.
        if (block->HeaderOnly()) {
            WriteHeaderOnly(*block);
            wroteHeaders = true;
        } else {
            dirty.push_back(block);
        }
    }
    if (dirty.empty())
        return wroteHeaders;
    std::size_t start = 0;
    // Runs one past the last index so that the final group is written too; the size test comes
    // first and keeps dirty[i] in range. Offsets 512, 1024 and 2048 with 512-byte blocks make two
    // writes, of two blocks and one.
    for (std::size_t i = 1; i <= dirty.size(); ++i) {
        const bool groupEnds = i == dirty.size() ||
                               dirty[i]->Offset() != dirty[i - 1]->Offset() + geometry_.BlockSize();
        if (!groupEnds)
            continue;
        WriteGroup(dirty.data() + start, i - start);
        start = i;
    }
    return true;
}

void TBlobFile::WriteGroup(TBlock* const* blocks, std::size_t count) {
    const auto blockSize = static_cast<std::size_t>(geometry_.BlockSize());
    writeStaging_.Grow(static_cast<std::int64_t>(count * blockSize));
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<std::uint8_t> image(writeStaging_.Data() + i * blockSize, blockSize);
        // Scrambling works on this staged image, so the cached block stays readable.
        blocks[i]->Store(image);
        if (encrypted_)
            ScrambleBlockImage(image);
    }
    WriteAt(blocks[0]->Offset(), writeStaging_.Data(),
            static_cast<std::int32_t>(count * blockSize));
    // Only blocks that reached the file are clean; a failed write keeps them
    // for the next flush.
    for (std::size_t i = 0; i < count; ++i)
        blocks[i]->MarkClean();
    ++stats_.RunWrites;
}

void TBlobFile::WriteHeaderOnly(TBlock& block) {
    WriteBlockHeader(block.Offset(), block.Header());
    block.MarkClean();
    ++stats_.RunWrites;
}

void TBlobFile::WriteBlockHeader(std::int32_t offset, const BlockHeader& header) {
    std::array<std::uint8_t, BlockHeader::kSize> image{};
    header.EncodeTo(image);
    if (encrypted_)
        ScrambleBlockImage(image);
    WriteAt(offset, image.data(), static_cast<std::int32_t>(image.size()));
}

void TBlobFile::DropBlockCache() {
    cache_.DropAll();
}

void TBlobFile::TrimBlockCache() {
    cache_.Trim();
}

void TBlobFile::EmptyBlobFile() {
    // The zero-length write at the end of the header is what cuts the file.
    WriteAt(BlobFileHeader::kSize, nullptr, 0);
    // Carrying the counter on matters to BlobHeaderChanged elsewhere: a restart at 0 could reach a
    // number another user still holds and hide the change.
    header_ = BlobFileHeader::Empty(header_.ChangeCounter);
    // Cached blocks lie beyond the cut now; a later flush must not bring
    // them back.
    cache_.DropAll();
}

bool TBlobFile::LockHeaderForRead() {
    static thread_local std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<std::int64_t> spread(1, kReaderSpread);
    return RetryLock([&] {
        // Each attempt draws a new byte, so a collision with another reader is unlikely to repeat.
        // The position is kept because the unlock must name the same byte.
        headerReadLockAt_ = kLockTop - spread(random);
        return LockRegion(headerReadLockAt_, 1);
    });
}

void TBlobFile::UnlockHeaderForRead() {
    UnlockRegion(headerReadLockAt_, 1);
}

bool TBlobFile::LockForWrite() {
    return RetryLock([&] { return LockRegion(kWriteLockAt, kWriteLockLength); });
}

void TBlobFile::UnlockForWrite() {
    UnlockRegion(kWriteLockAt, kWriteLockLength);
}

}  // namespace qm::engine
