#include "engine/blob_cache.h"

#include <algorithm>
#include <new>

#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/file_handler.h"

namespace qm::engine {
namespace {

// The spare stack is sized up front for this many blocks.
constexpr std::size_t kSpareStackSize = 4095;
// How many of the most recent entries are tried before the sorted list.
constexpr int kRecentLookups = 4;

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
    const auto area = static_cast<std::int64_t>(data_.size());
    if (offset < 0 || count < 0 || count > area - offset)
        Raise(kInvalidBlobLength);
}

std::int32_t TBlock::ReadBlockData(std::int32_t offset, std::int32_t count,
                                   std::uint8_t* out) const {
    CheckRange(offset, count);
    if (header_.Used > data_.size())
        Raise(kBlobCorrupt);
    const std::int32_t available = std::max(0, header_.Used - offset);
    const std::int32_t copied = std::min(count, available);
    std::copy_n(data_.begin() + offset, copied, out);
    return copied;
}

std::int32_t TBlock::WriteBlockData(std::int32_t offset, std::int32_t count,
                                    const std::uint8_t* in) {
    CheckRange(offset, count);
    std::copy_n(in, count, data_.begin() + offset);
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
    const auto bytes = area.first(data_.size());
    std::copy(bytes.begin(), bytes.end(), data_.begin());
    headerOnly_ = false;
}

void TBlock::Store(std::span<std::uint8_t> image) const {
    EncodeBlockImage(header_, data_, image);
}

void TBlock::StoreHeader(std::span<std::uint8_t, BlockHeader::kSize> image) const {
    header_.EncodeTo(image);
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
    if (!headerOnly_)
        std::copy(from.Data.begin(), from.Data.end(), data_.begin());
    dirty_ = true;
}

void TBlock::Reset() {
    header_ = BlockHeader{};
    std::fill(data_.begin(), data_.end(), std::uint8_t{0});
    dirty_ = false;
    headerOnly_ = false;
}

TBlockPin& TBlockPin::operator=(TBlockPin&& other) noexcept {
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
    block_ = nullptr;
}

TBlockStack::TBlockStack() {
    blocks_.reserve(kSpareStackSize);
}

std::unique_ptr<TBlock> TBlockStack::Pop() {
    if (blocks_.empty())
        return nullptr;
    auto block = std::move(blocks_.back());
    blocks_.pop_back();
    return block;
}

void TBlockCache::Configure(std::int32_t payload, std::size_t normalCapacity) {
    DropAll();
    if (payload != payload_)
        spares_.Clear();
    payload_ = payload;
    normalCapacity_ = normalCapacity;
    capacity_ = normalCapacity;
}

TBlockCache::Entries::const_iterator TBlockCache::LowerBound(std::int32_t offset) const {
    return std::lower_bound(sorted_.begin(), sorted_.end(), offset,
                            [](const std::unique_ptr<TBlock>& block, std::int32_t wanted) {
                                return block->offset_ < wanted;
                            });
}

TBlockCache::Entries::const_iterator TBlockCache::PlaceFor(std::int32_t offset) const {
    if (sorted_.empty() || sorted_.back()->offset_ < offset)
        return sorted_.end();
    return LowerBound(offset);
}

TBlockCache::Entries::const_iterator TBlockCache::Position(const TBlock& block) const {
    if (!sorted_.empty() && sorted_.front().get() == &block)
        return sorted_.begin();
    return LowerBound(block.offset_);
}

TBlock* TBlockCache::Peek(std::int32_t offset) const {
    const auto found = LowerBound(offset);
    return found != sorted_.end() && (*found)->offset_ == offset ? found->get() : nullptr;
}

TBlock* TBlockCache::Find(std::int32_t offset) {
    TBlock* block = newest_;
    for (int i = 0; i < kRecentLookups && block != nullptr && block->offset_ != offset; ++i)
        block = block->older_;
    if (block == nullptr || block->offset_ != offset)
        block = Peek(offset);
    if (block != nullptr) {
        Unlink(*block);
        LinkNewest(*block);
    }
    return block;
}

TBlock& TBlockCache::Add(std::int32_t offset) {
    std::unique_ptr<TBlock> block = spares_.Pop();
    if (!block) {
        try {
            block = std::make_unique<TBlock>(owner_, payload_);
        } catch (const std::bad_alloc&) {
            RaiseCode(kOutOfMemory);
        }
    }
    block->Reset();
    block->offset_ = offset;
    block->pins_ = 0;
    TBlock& added = *block;
    sorted_.insert(PlaceFor(offset), std::move(block));
    LinkNewest(added);
    return added;
}

TBlock* TBlockCache::LeastRecentIdle() const {
    for (TBlock* block = oldest_; block != nullptr; block = block->newer_)
        if (!block->dirty_ && block->pins_ == 0)
            return block;
    return nullptr;
}

TBlock& TBlockCache::Reuse(TBlock& block, std::int32_t offset) {
    auto entry = sorted_.begin() + (Position(block) - sorted_.begin());
    std::unique_ptr<TBlock> owned = std::move(*entry);
    sorted_.erase(entry);
    Unlink(block);
    spares_.Push(std::move(owned));
    return Add(offset);
}

void TBlockCache::Discard(TBlock& block) {
    Unlink(block);
    sorted_.erase(Position(block));
}

std::vector<TBlock*> TBlockCache::InOffsetOrder() const {
    std::vector<TBlock*> blocks;
    blocks.reserve(sorted_.size());
    for (const auto& block : sorted_)
        blocks.push_back(block.get());
    return blocks;
}

void TBlockCache::DropAll() {
    for (auto& block : sorted_)
        spares_.Push(std::move(block));
    sorted_.clear();
    newest_ = nullptr;
    oldest_ = nullptr;
}

void TBlockCache::Trim() {
    for (std::size_t i = sorted_.size(); i-- > 0 && sorted_.size() > normalCapacity_;) {
        TBlock& block = *sorted_[i];
        if (block.dirty_ || block.pins_ > 0)
            continue;
        Unlink(block);
        spares_.Push(std::move(sorted_[i]));
        sorted_.erase(sorted_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    capacity_ = std::max(normalCapacity_, sorted_.size());
}

void TBlockCache::Unlink(TBlock& block) {
    (block.newer_ != nullptr ? block.newer_->older_ : newest_) = block.older_;
    (block.older_ != nullptr ? block.older_->newer_ : oldest_) = block.newer_;
    block.newer_ = nullptr;
    block.older_ = nullptr;
}

void TBlockCache::LinkNewest(TBlock& block) {
    block.older_ = newest_;
    block.newer_ = nullptr;
    (newest_ != nullptr ? newest_->newer_ : oldest_) = &block;
    newest_ = &block;
}

}  // namespace qm::engine
