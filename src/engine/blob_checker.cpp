#include "engine/blob_checker.h"

#include <optional>
#include <vector>

#include "engine/blob_block.h"
#include "engine/blob_file.h"
#include "engine/engine_error.h"

namespace qm::engine {
namespace {

// Who a block was first found to belong to: the free chain, or the value
// whose chain reached it (numbered from 1 in the order checked).
constexpr std::int32_t kFreeOwner = -1;
constexpr std::int32_t kNoOwner = 0;

// What claiming a block for a chain found.
enum class TClaim {
    New,     // the block had no owner: it has this chain now
    Again,   // this chain met it before: it would go round for ever
    Shared,  // another chain has it (noted)
};

class TChecker {
public:
    explicit TChecker(TBlobFile& file)
        : file_(file),
          geometry_(file.Geometry()),
          owners_(static_cast<std::size_t>(geometry_.BlockCount(file.Header().EndOffset)),
                  kNoOwner) {}

    void CheckHeader() {
        if (file_.Header().Problem(geometry_) != 0)
            Note(TBlobProblemKind::Header, 0, 0);
    }

    // Each chain is followed through the blocks' owners rather than a trail
    // of its own: a block met twice on one chain is owned by it already.
    void CheckFreeChain() {
        std::uint32_t link = static_cast<std::uint32_t>(file_.Header().FreeHead);
        while (link != 0) {
            const auto offset = static_cast<std::int32_t>(link);
            if (!geometry_.IsBlockOffset(link, file_.Header().EndOffset))
                return Note(TBlobProblemKind::FreeChain, offset, 0);
            const TClaim claim = Claim(offset, kFreeOwner, 0);
            if (claim == TClaim::Again)
                return Note(TBlobProblemKind::FreeChain, offset, 0);
            if (claim == TClaim::Shared)
                return;
            const std::optional<BlockHeader> block = Read(offset);
            if (!block)
                return Note(TBlobProblemKind::FreeChain, offset, 0);
            link = block->Next;
        }
    }

    // `owner` tells this value's chain from every other.
    void CheckValue(const TBlobValueRef& value, std::int32_t owner) {
        if (value.FirstBlock == 0)
            return;
        const auto stamp = static_cast<std::uint32_t>(value.Stamp);
        std::uint32_t link = static_cast<std::uint32_t>(value.FirstBlock);
        std::uint32_t previous = 0;
        std::int64_t remaining = 0;
        while (link != 0) {
            const auto offset = static_cast<std::int32_t>(link);
            if (!geometry_.IsBlockOffset(link, file_.Header().EndOffset))
                return Note(TBlobProblemKind::Chain, offset, value);
            const TClaim claim = Claim(offset, owner, value.RecordNumber);
            if (claim == TClaim::Again)
                return Note(TBlobProblemKind::Chain, offset, value);
            if (claim == TClaim::Shared)
                return;
            const std::optional<BlockHeader> block = Read(offset);
            if (!block || block->Stamp != stamp)
                return Note(TBlobProblemKind::Chain, offset, value);
            const bool first = previous == 0;
            if (first)
                remaining = block->TotalLength;
            const std::int64_t expectedUsed =
                std::min<std::int64_t>(geometry_.Payload(), remaining);
            const bool sound = block->Previous == previous && block->Used == expectedUsed &&
                               expectedUsed > 0 && (first || block->TotalLength == 0);
            if (!sound)
                Note(TBlobProblemKind::BlockLayout, offset, value);
            remaining -= block->Used;
            previous = link;
            link = block->Next;
        }
        if (remaining != 0)
            Note(TBlobProblemKind::BlockLayout, static_cast<std::int32_t>(previous), value);
    }

    void CheckReach() {
        for (std::size_t k = 0; k < owners_.size(); ++k) {
            if (owners_[k] == kNoOwner)
                Note(TBlobProblemKind::UnreachedBlock, OffsetOf(k), 0);
        }
    }

    std::vector<TBlobProblem> TakeProblems() { return std::move(problems_); }

private:
    void Note(TBlobProblemKind kind, std::int32_t offset, std::int32_t record) {
        problems_.push_back({kind, offset, record});
    }
    void Note(TBlobProblemKind kind, std::int32_t offset, const TBlobValueRef& value) {
        Note(kind, offset, value.RecordNumber);
    }

    // Records `owner` for the block, which lies inside the file; a block
    // another chain has is noted as shared, against `record`.
    TClaim Claim(std::int32_t offset, std::int32_t owner, std::int32_t record) {
        std::int32_t& entry = owners_[static_cast<std::size_t>((offset - BlobFileHeader::kSize) /
                                                               geometry_.BlockSize())];
        if (entry == owner)
            return TClaim::Again;
        if (entry != kNoOwner) {
            Note(TBlobProblemKind::SharedBlock, offset, record);
            return TClaim::Shared;
        }
        entry = owner;
        return TClaim::New;
    }

    std::int32_t OffsetOf(std::size_t block) const {
        return static_cast<std::int32_t>(BlobFileHeader::kSize +
                                         static_cast<std::int64_t>(block) * geometry_.BlockSize());
    }

    // The block's header, or nothing when it cannot be read.
    std::optional<BlockHeader> Read(std::int32_t offset) {
        try {
            return file_.ReadBlockHeaderAt(offset);
        } catch (const EEngineError&) {
            return std::nullopt;
        }
    }

    TBlobFile& file_;
    const BlobGeometry& geometry_;
    // The owner of each block of the file, by block number.
    std::vector<std::int32_t> owners_;
    std::vector<TBlobProblem> problems_;
};

}  // namespace

std::vector<TBlobProblem> CheckBlobFile(TBlobFile& file, std::span<const TBlobValueRef> values) {
    TChecker checker(file);
    checker.CheckHeader();
    checker.CheckFreeChain();
    std::int32_t owner = kNoOwner;
    for (const TBlobValueRef& value : values)
        checker.CheckValue(value, ++owner);
    checker.CheckReach();
    return checker.TakeProblems();
}

}  // namespace qm::engine
