/*
 * Holds the blocks of one blob file in memory, with a hash map that owns them by offset and a
 * doubly linked chain that orders them by use. Blocks leaving the map usually go, node and all,
 * onto a spare stack, from which Add takes them before it allocates. Every way into the cache ends
 * in Install, which zeroes the block and links it as newest. Configure has to run before the first
 * Add, because it sets the data size new blocks are built with. Pins and the dirty flag only steer
 * LeastRecentIdle and Trim; the other removals do not look at them.
 */
#include "engine/blob_cache.h"

#include <algorithm>
#include <new>

#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/file_handler.h"
#include "engine/hashed_entries.h"

namespace qm::engine {
namespace {

// The spares are sized up front for this many blocks.
constexpr std::size_t kSpareStackSize = 4095;

}  // namespace

TBlock::TBlock(const TFileHandler& owner, std::int32_t payload)
    : owner_(owner), data_(static_cast<std::size_t>(payload)) {}

void TBlock::Raise(std::uint16_t code) const {
    RaiseRecorded(code, owner_.FileName(), "", "", "");
}

void TBlock::Change(std::uint32_t& field, std::uint32_t value) {
    if (field == value)
        return;
    field = value;
    dirty_ = true;
}

void TBlock::SetPrevious(std::uint32_t previous) {
    Change(header_.Previous, previous);
}
void TBlock::SetNext(std::uint32_t next) {
    Change(header_.Next, next);
}
void TBlock::SetStamp(std::uint32_t stamp) {
    Change(header_.Stamp, stamp);
}
void TBlock::SetTotalLength(std::uint32_t totalLength) {
    Change(header_.TotalLength, totalLength);
}

void TBlock::CheckRange(std::int32_t offset, std::int32_t count) const {
    // Comparing against the room left in 64 bits avoids adding offset and count, which could
    // overflow. With an area of 100, offset 90 passes with count 10 and raises with count 11.
    const auto area = static_cast<std::int64_t>(data_.size());
    if (offset < 0 || count < 0 || count > area - offset)
        Raise(kInvalidBlobLength);
}

std::int32_t TBlock::ReadBlockData(std::int32_t offset, std::int32_t count,
                                   std::uint8_t* out) const {
    CheckRange(offset, count);
    // Used comes from the file, so it is checked before it bounds the copy; a larger value would
    // read past the data area.
    if (header_.Used > data_.size())
        Raise(kBlobCorrupt);
    // With Used 50, a read of 20 at offset 40 yields 10 bytes; at offset 60 the difference is
    // negative, so the result is 0 and nothing is copied.
    const std::int32_t available = std::max(0, header_.Used - offset);
    const std::int32_t copied = std::min(count, available);
    std::copy_n(data_.begin() + offset, copied, out);
    return copied;
}

std::int32_t TBlock::WriteBlockData(std::int32_t offset, std::int32_t count,
                                    const std::uint8_t* in) {
    CheckRange(offset, count);
    std::copy_n(in, count, data_.begin() + offset);
    // Used is set, not raised to a maximum: 10 bytes written at offset 0 of a block with Used 50
    // leave Used at 10. Pieces of one block must therefore be written in ascending order.
    header_.Used = static_cast<std::uint16_t>(offset + count);
    dirty_ = true;
    return count;
}

void TBlock::Load(std::span<const std::uint8_t> image) {
    DecodeBlockImage(image, header_, data_);
    dirty_ = false;
    headerOnly_ = false;
}

void TBlock::LoadHeader(std::span<const std::uint8_t, BlockHeader::kSize> image) {
    header_.DecodeFrom(image);
    dirty_ = false;
    headerOnly_ = true;
}

void TBlock::LoadDataArea(std::span<const std::uint8_t> area) {
    // The area must be at least as long as the block's data; anything beyond that is ignored. The
    // dirty flag is left alone, so a header changed meanwhile is still written back.
    const auto bytes = area.first(data_.size());
    std::copy(bytes.begin(), bytes.end(), data_.begin());
    headerOnly_ = false;
}

void TBlock::Store(std::span<std::uint8_t> image) const {
    EncodeBlockImage(header_, data_, image);
}

void TBlock::SaveContents(TContents& into) const {
    into.Header = header_;
    into.HeaderOnly = headerOnly_;
    if (headerOnly_)
        into.Data.clear();
    else
        into.Data = data_;
}

void TBlock::RestoreContents(const TContents& from) {
    header_ = from.Header;
    // A change never writes a block it holds, so the file still has the
    // data area a block saved with its header alone stood for.
    headerOnly_ = from.HeaderOnly;
    // Copying into the existing buffer keeps its size, which the range checks rely on; the saved
    // data must come from a block of the same payload.
    if (!headerOnly_)
        std::copy(from.Data.begin(), from.Data.end(), data_.begin());
    dirty_ = true;
}

// Offset, pins and chain links are not touched here; Install sets them.
void TBlock::Reset() {
    header_ = BlockHeader{};
    std::fill(data_.begin(), data_.end(), std::uint8_t{0});
    dirty_ = false;
    headerOnly_ = false;
}

TBlockPin& TBlockPin::operator=(TBlockPin&& other) noexcept {
    // Without this test a self-move would release the pin and leave the object empty.
    if (this != &other) {
        Release();
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

void TBlockPin::Release() {
    if (block_ != nullptr)
        block_->Unpin();
    // Clearing the pointer makes a second call harmless, so the destructor does not unpin again
    // after an explicit Release.
    block_ = nullptr;
}

void TBlockCache::Configure(std::int32_t payload, std::size_t normalCapacity) {
    // The entries must reach the spares before the payload is compared: a new payload then frees
    // them all, since their buffers have the old size, while an unchanged one keeps them for
    // reuse.
    DropAll();
    if (payload != payload_)
        spares_.clear();
    // Sized up front, so that returning entries to the spares allocates
    // nothing in the usual case.
    spares_.reserve(kSpareStackSize);
    payload_ = payload;
    normalCapacity_ = normalCapacity;
    capacity_ = normalCapacity;
    ReserveEntries();
}

void TBlockCache::Grow(std::size_t by) {
    // The normal capacity stays as it was, so a later Trim can take the growth back.
    capacity_ += by;
    ReserveEntries();
}

void TBlockCache::ReserveEntries() {
    // Room for every entry the capacity allows keeps inserting from
    // allocating, so putting a spare back in cannot fail half-way.
    try {
        entries_.reserve(capacity_);
    } catch (const std::bad_alloc&) {
        RaiseCode(kOutOfMemory);
    }
}

TBlock* TBlockCache::Peek(std::int32_t offset) const {
    const auto found = entries_.find(offset);
    return found != entries_.end() ? found->second.get() : nullptr;
}

TBlock* TBlockCache::Find(std::int32_t offset) {
    // Repeated access to the newest block skips the hash lookup and needs no relinking.
    TBlock* block = newest_ != nullptr && newest_->offset_ == offset ? newest_ : Peek(offset);
    if (block != nullptr && block != newest_) {
        Unlink(*block);
        LinkNewest(*block);
    }
    return block;
}

TBlock& TBlockCache::Add(std::int32_t offset) {
    if (!spares_.empty()) {
        Node node = std::move(spares_.back());
        spares_.pop_back();
        return Enter(std::move(node), offset);
    }
    std::pair<Entries::iterator, bool> added;
    try {
        added = entries_.emplace(offset, std::make_unique<TBlock>(owner_, payload_));
    } catch (const std::bad_alloc&) {
        RaiseCode(kOutOfMemory);
    }
    if (!added.second)
        RaiseCached();
    return Install(*added.first->second, offset);
}

TBlock& TBlockCache::Enter(Node node, std::int32_t offset) {
    node.key() = offset;
    // The reference stays valid when the node moves, because the map's unique_ptr owns the block
    // on the heap.
    TBlock& block = *node.mapped();
    auto inserted = entries_.insert(std::move(node));
    if (!inserted.inserted) {
        // A refused insert hands the node back, and keeping it as a spare preserves its block. The
        // entry already cached for this offset is unchanged.
        spares_.push_back(std::move(inserted.node));
        RaiseCached();
    }
    return Install(block, offset);
}

TBlock& TBlockCache::Install(TBlock& block, std::int32_t offset) {
    block.Reset();
    block.offset_ = offset;
    block.pins_ = 0;
    LinkNewest(block);
    return block;
}

void TBlockCache::RaiseCached() const {
    RaiseRecorded(kBlobCorrupt, owner_.FileName(), "", "", "");
}

TBlock* TBlockCache::LeastRecentIdle() const {
    // Walks from the oldest towards the newest; nullptr means every entry is dirty or pinned, or
    // there are none.
    for (TBlock* block = oldest_; block != nullptr; block = block->newer_)
        if (!block->dirty_ && block->pins_ == 0)
            return block;
    return nullptr;
}

TBlock& TBlockCache::Reuse(TBlock& block, std::int32_t offset) {
    // The block leaves the chain while its links are still valid, and is extracted under its old
    // offset before Enter gives the node its new key.
    Unlink(block);
    return Enter(entries_.extract(block.offset_), offset);
}

void TBlockCache::Discard(TBlock& block) {
    Unlink(block);
    entries_.erase(block.offset_);
}

std::vector<TBlock*> TBlockCache::InOffsetOrder() const {
    return EntriesInKeyOrder(entries_);
}

void TBlockCache::DropAll() {
    while (!entries_.empty())
        spares_.push_back(entries_.extract(entries_.begin()));
    // The dropped blocks keep stale links, which does no harm because LinkNewest overwrites both
    // when a spare is used again.
    newest_ = nullptr;
    oldest_ = nullptr;
}

void TBlockCache::Trim() {
    if (entries_.size() > normalCapacity_) {
        // The list is a snapshot, so extracting entries does not disturb the loop. With a normal
        // capacity of 4 and 6 entries, the two highest offsets go; if the highest is dirty, the
        // next two go instead.
        const std::vector<TBlock*> blocks = InOffsetOrder();
        for (auto at = blocks.rbegin(); at != blocks.rend() && entries_.size() > normalCapacity_;
             ++at) {
            TBlock& block = **at;
            if (block.dirty_ || block.pins_ > 0)
                continue;
            Unlink(block);
            spares_.push_back(entries_.extract(block.offset_));
        }
    }
    // If 5 entries had to stay against a normal capacity of 4, the capacity becomes 5 and the
    // cache counts as full.
    capacity_ = std::max(normalCapacity_, entries_.size());
}

// Each neighbour's link, or the chain's end where there is no neighbour, is pointed past the
// block. Removing the newest of three makes the middle one newest.
void TBlockCache::Unlink(TBlock& block) {
    (block.newer_ != nullptr ? block.newer_->older_ : newest_) = block.older_;
    (block.older_ != nullptr ? block.older_->newer_ : oldest_) = block.newer_;
    block.newer_ = nullptr;
    block.older_ = nullptr;
}

// The block must not be in the chain already. In an empty chain it becomes the oldest as well as
// the newest.
void TBlockCache::LinkNewest(TBlock& block) {
    block.older_ = newest_;
    block.newer_ = nullptr;
    (newest_ != nullptr ? newest_->newer_ : oldest_) = &block;
    newest_ = &block;
}

}  // namespace qm::engine
