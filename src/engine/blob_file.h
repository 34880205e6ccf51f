#pragma once

#include <cstdint>

#include "engine/blob_block.h"
#include "engine/blob_cache.h"
#include "engine/blob_chain.h"
#include "engine/blob_header.h"
#include "engine/change_journal.h"
#include "engine/file_handler.h"
#include "engine/grow_buffer.h"

namespace qm::engine {

// What the owning table tells its blob file about how changes are kept.
class TBlobFileOwner {
public:
    virtual ~TBlobFileOwner() = default;
    // Changes stay in the caches until the table lets them go: the cache
    // grows instead of writing blocks back to make room.
    virtual bool HoldsChanges() const = 0;
    // A run read may come back short: the table is the only user of its
    // files and has written to them since it was opened, so blocks it
    // appended may not have reached the file yet.
    virtual bool AcceptsShortReads() const = 0;
};

// Asked of the cursor before blocks it has not cached are read.
class TChangeCheck {
public:
    virtual ~TChangeCheck() = default;
    // True when another user changed the table; the cursor has then dropped
    // what it cached and the caller starts its work over.
    virtual bool TableChanged() = 0;
};

struct TBlobFileStats {
    std::int64_t Hits = 0;
    std::int64_t RunReads = 0;
    std::int64_t RunWrites = 0;
};

// The blob file of a table: a header, then blocks of one size holding the
// chains of the table's blob values. Blocks are read in runs and kept in a
// cache until the table flushes them; nothing reaches the file before that.
class TBlobFile : public TFileHandler {
public:
    static constexpr std::int32_t kMaxEndOffset = 2000000000;

    explicit TBlobFile(TFileList& list = TFileList::Instance());

    // The table whose state decides how the cache behaves; without one the
    // cache flushes to make room and insists on whole run reads.
    void SetOwner(const TBlobFileOwner* owner) { owner_ = owner; }
    // The block size given by the data header; one that no block can have
    // raises 9498. Set before the file is created or opened.
    void SetBlockSize(std::int64_t blockSize);
    const BlobGeometry& Geometry() const { return geometry_; }
    // Whether the data header marks the table encrypted: its blob header
    // and blocks are then scrambled in the file.
    void SetEncrypted(bool encrypted) { encrypted_ = encrypted; }

    // Creates the named file empty; the header reaches it at the next flush.
    virtual void CreateBlobFile();
    virtual void OpenBlobFile();
    virtual void CloseBlobFile();

    void ReadBlobHeader();
    // Writes the header when forced or modified, counting the change.
    void WriteBlobHeader(bool force);
    // Re-reads the header; true (and the new header taken) when another
    // writer has changed it.
    bool BlobHeaderChanged();
    // Raises 12035 or 8961 when the header cannot be trusted, an end offset
    // other than the file's length among them.
    void VerifyBlobFile();
    const BlobFileHeader& Header() const { return header_; }

    // The block at `offset`, pinned. At the end offset a new block is
    // appended. Before reading a block it has not cached, the file asks
    // `check` (when given) about changes by others and returns an empty pin
    // when the caller must start over. A miss reads a run of up to
    // `readAhead` blocks when `readAheadAllowed`.
    TBlockPin FetchBlock(TChangeCheck* check, std::int32_t offset, std::int64_t readAhead,
                         bool readAheadAllowed);
    // The header of the block at `offset` as a fetch gives it, without
    // taking a cache entry: from the cache when it holds the block, else
    // from the file. For walking chains without stirring the cache. Error
    // 8963 for an offset that is no block.
    BlockHeader ReadBlockHeaderAt(std::int32_t offset);
    // The block at `offset`, pinned, for its header alone: a block the cache
    // lacks costs a read of its header, not of the whole block. For relinking
    // chains, whose blocks' data nobody reads. Error 8963 for an offset that
    // is no block.
    TBlockPin FetchBlockHeader(std::int32_t offset);
    // Asks for the headers of the chain starting at `offset` to be on their
    // way, for a caller that frees or walks it after other work: the first
    // block's, and those of the next two blocks, where a chain written in
    // one go lies. Only a hint: whether the blocks are cached is not looked
    // up, and an offset that is no block asks for nothing.
    void PrefetchChain(std::int32_t offset);
    // A zeroed block for new use, the most recently freed one first.
    TBlockPin AllocateBlock();
    // Pushes the block at `offset`, whose header reads `stored`, on the free
    // chain; only its next link and its stamp, which becomes `stamp`, change.
    // A cached block changes in the cache. In a memory file any other has its
    // header rewritten in place at once, the old one kept for the open change
    // to put back (a write there cannot fail): freeing a chain then takes no
    // cache entries, each of which would cost evicting and later writing
    // another block.
    void FreeBlockAt(std::int32_t offset, const BlockHeader& stored, std::uint32_t stamp);
    // Pushes a block the caller holds on the free chain; only its next link
    // changes.
    void FreeBlock(TBlock& block);

    // A change to the table's records: from BeginChange on, the header and every
    // block handed out are kept as they were, and none of them is written
    // (the cache grows when nothing else makes room), until EndChange lets
    // them go or UndoChange puts them back. `step` (may be empty) is called
    // before each block is handed out.
    void BeginChange(const TChangeStep* step);
    void EndChange();
    void UndoChange();

    // Writes back the dirty blocks that no one uses, one write per run of
    // neighbouring blocks; false when there were none.
    bool FlushBlocks();
    void DropBlockCache();
    void TrimBlockCache();
    // Cuts the file to its header and forgets every block; the change
    // counter is kept.
    void EmptyBlobFile();

    // The file's header read lock and its write lock, which covers every
    // byte a reader can lock. Each is retried for a while; false when it was
    // not granted.
    bool LockHeaderForRead();
    void UnlockHeaderForRead();
    bool LockForWrite();
    void UnlockForWrite();

    std::int64_t ReadAheadLimit() const;
    const TBlobFileStats& Stats() const { return stats_; }
    const TBlockCache& Cache() const { return cache_; }

    // Raises `code` in this table's name.
    [[noreturn]] void Fail(std::uint16_t code) const { Raise(code); }

private:
    bool HoldsChanges() const { return owner_ != nullptr && owner_->HoldsChanges(); }
    bool AcceptsShortReads() const { return owner_ != nullptr && owner_->AcceptsShortReads(); }
    void ResetCache();
    TBlockPin AppendBlock();
    TBlock& TakeBuffer(std::int32_t offset);
    void ReadRun(std::int32_t first, std::int64_t count);
    void Install(std::int32_t offset, std::uint8_t* image);
    bool InRunBeingRead(std::int32_t offset) const;
    void ReadHeaderImage(std::span<std::uint8_t, BlobFileHeader::kSize> image);
    // The cached block at `offset`, counted as a hit and noted for the open
    // change; nullptr when the cache lacks it.
    TBlock* FindCached(std::int32_t offset);
    void ReadStoredBlockHeader(std::int32_t offset,
                               std::span<std::uint8_t, BlockHeader::kSize> image);
    // Gives a block held by its header alone its data area from the file.
    void CompleteBlock(TBlock& block);
    void WriteGroup(TBlock* const* blocks, std::size_t count);
    void WriteHeaderOnly(TBlock& block);
    void WriteBlockHeader(std::int32_t offset, const BlockHeader& header);
    // Notes a block about to be handed out during a change; a dirty one
    // (`cached`, nullptr when the block is new to the cache) is kept.
    void Keep(std::int32_t offset, const TBlock* cached);

    const TBlobFileOwner* owner_ = nullptr;
    BlobGeometry geometry_;
    bool encrypted_ = false;
    BlobFileHeader header_;
    TBlockCache cache_;
    TGrowBuffer readStaging_{kStagingStep};
    TGrowBuffer writeStaging_{kStagingStep};
    std::int32_t runStart_ = 0;
    std::int64_t runLength_ = 0;
    std::int64_t headerReadLockAt_ = 0;
    TBlobFileStats stats_;
    TChangeJournal<TBlock::TContents> journal_;
    BlobFileHeader headerBefore_;
    // Headers the open change rewrote in the file, as they were, in order.
    std::vector<TChainBlock> rewritten_;
};

}  // namespace qm::engine
