#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/blob_block.h"

namespace qm::engine {

class TFileHandler;

// One cached block of a blob file: its header fields and data area as they
// will be written back, and whether they differ from the file. A block taken
// in only to walk or relink a chain holds its header alone; its data area is
// then the file's, untouched, and is read in before anyone uses it.
class TBlock {
public:
    // Errors are raised in the name of `owner`.
    TBlock(const TFileHandler& owner, std::int32_t payload);

    std::int32_t Offset() const { return offset_; }
    std::uint32_t Previous() const { return header_.Previous; }
    std::uint32_t Next() const { return header_.Next; }
    std::uint16_t Used() const { return header_.Used; }
    std::uint32_t Stamp() const { return header_.Stamp; }
    std::uint32_t TotalLength() const { return header_.TotalLength; }
    const BlockHeader& Header() const { return header_; }

    // Each setter marks the block dirty only when the value changes.
    void SetPrevious(std::uint32_t previous);
    void SetNext(std::uint32_t next);
    void SetStamp(std::uint32_t stamp);
    void SetTotalLength(std::uint32_t totalLength);

    // Copies up to `count` bytes of the data in use, from `offset` on, and
    // returns how many came. A range beyond the data area raises 10029; a
    // used count larger than the area (a damaged block) raises 8963.
    std::int32_t ReadBlockData(std::int32_t offset, std::int32_t count, std::uint8_t* out) const;
    // Puts `count` bytes at `offset`; the data in use then ends behind them.
    // Bytes after them keep whatever they held. A range beyond the data area
    // raises 10029.
    std::int32_t WriteBlockData(std::int32_t offset, std::int32_t count, const std::uint8_t* in);

    bool IsDirty() const { return dirty_; }
    int PinCount() const { return pins_; }
    bool HeaderOnly() const { return headerOnly_; }

    // What a block holds, kept aside while a change may still be undone;
    // a block given contents back is dirty.
    struct TContents {
        BlockHeader Header;
        bool HeaderOnly = false;
        std::vector<std::uint8_t> Data;
    };
    void SaveContents(TContents& into) const;
    void RestoreContents(const TContents& from);
    void Pin() { ++pins_; }
    void Unpin() {
        if (pins_ > 0)
            --pins_;
    }

    // Takes the block's file image (one block long); the block is clean.
    void Load(std::span<const std::uint8_t> image);
    // Takes the header as the file holds it; the block is clean and holds
    // its header alone.
    void LoadHeader(std::span<const std::uint8_t, BlockHeader::kSize> image);
    // Completes a block holding its header alone with the file's data area;
    // a changed header stays changed.
    void LoadDataArea(std::span<const std::uint8_t> area);
    // Writes the block's file image (one block long); the caller marks the
    // block clean once the image has reached the file.
    void Store(std::span<std::uint8_t> image) const;
    void MarkClean() { dirty_ = false; }
    // A block taken for new use: header and data zero, clean.
    void Reset();

private:
    friend class TBlockCache;

    [[noreturn]] void Raise(std::uint16_t code) const;
    void CheckRange(std::int32_t offset, std::int32_t count) const;
    void Change(std::uint32_t& field, std::uint32_t value);

    const TFileHandler& owner_;
    std::int32_t offset_ = 0;
    BlockHeader header_;
    std::vector<std::uint8_t> data_;
    bool dirty_ = false;
    bool headerOnly_ = false;
    int pins_ = 0;
    TBlock* newer_ = nullptr;
    TBlock* older_ = nullptr;
};

// Keeps a block pinned while it is in use and unpins it on every path.
class TBlockPin {
public:
    TBlockPin() = default;
    // Takes over one pin the caller already holds on `block`.
    explicit TBlockPin(TBlock& block) : block_(&block) {}
    ~TBlockPin() { Release(); }
    TBlockPin(TBlockPin&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    TBlockPin& operator=(TBlockPin&& other) noexcept;
    TBlockPin(const TBlockPin&) = delete;
    TBlockPin& operator=(const TBlockPin&) = delete;

    explicit operator bool() const { return block_ != nullptr; }
    TBlock* operator->() const { return block_; }
    TBlock& operator*() const { return *block_; }
    void Release();

private:
    TBlock* block_ = nullptr;
};

// The cached blocks of one blob file, keyed by offset for lookup and chained
// by recency for eviction. It only keeps the entries; when to evict, flush or
// grow is the blob file's decision.
class TBlockCache {
public:
    explicit TBlockCache(const TFileHandler& owner) : owner_(owner) {}
    TBlockCache(const TBlockCache&) = delete;
    TBlockCache& operator=(const TBlockCache&) = delete;

    // Drops every entry and sizes the cache for blocks of `payload` data
    // bytes.
    void Configure(std::int32_t payload, std::size_t normalCapacity);

    std::size_t Size() const { return entries_.size(); }
    std::size_t Capacity() const { return capacity_; }
    std::size_t NormalCapacity() const { return normalCapacity_; }
    bool IsFull() const { return entries_.size() >= capacity_; }
    void Grow(std::size_t by);

    // The block at `offset`, made the most recent; nullptr when not cached.
    TBlock* Find(std::int32_t offset);
    // The block at `offset` without touching the recency chain.
    TBlock* Peek(std::int32_t offset) const;
    // A zeroed block for `offset` from the spares, or a new one, added as
    // the most recent. The caller sees to it that there is room and that
    // `offset` is not cached; a cached one raises 8963.
    TBlock& Add(std::int32_t offset);
    // The least recently used block that is neither dirty nor pinned.
    TBlock* LeastRecentIdle() const;
    // Gives an idle entry to `offset`: zeroed, most recent.
    TBlock& Reuse(TBlock& block, std::int32_t offset);
    // Takes an entry out of the cache and frees it; allocates nothing.
    void Discard(TBlock& block);

    // Every entry in offset order.
    std::vector<TBlock*> InOffsetOrder() const;

    // Returns every entry to the spare stack, dirty or not.
    void DropAll();
    // Returns entries to the spare stack, highest offsets first, until the
    // normal capacity is reached. Entries that are dirty or pinned stay:
    // dropping them would lose changes or pull blocks from under their users.
    void Trim();

private:
    // Blocks are looked up on every fetch but listed in offset order only
    // for a flush or a trim, so the entries are hashed and sorted on demand.
    // An entry's map node goes with its block: reusing or dropping an entry
    // allocates nothing.
    using Entries = std::unordered_map<std::int32_t, std::unique_ptr<TBlock>>;
    using Node = Entries::node_type;

    void ReserveEntries();
    // Puts the node's block in for `offset`: zeroed, most recent.
    TBlock& Enter(Node node, std::int32_t offset);
    // Zeroes an entry's block for `offset` and makes it the most recent.
    TBlock& Install(TBlock& block, std::int32_t offset);
    // A block asked for in a second place for one offset: only a damaged
    // chain leads there.
    [[noreturn]] void RaiseCached() const;
    void Unlink(TBlock& block);
    void LinkNewest(TBlock& block);

    const TFileHandler& owner_;
    std::int32_t payload_ = 0;
    std::size_t normalCapacity_ = 0;
    std::size_t capacity_ = 0;
    Entries entries_;
    TBlock* newest_ = nullptr;
    TBlock* oldest_ = nullptr;
    std::vector<Node> spares_;
};

}  // namespace qm::engine
