#include "engine/blob_checker.h"

#include <unordered_map>

#include "engine/blob_chain.h"
#include "engine/blob_file.h"
#include "engine/engine_error.h"

namespace qm::engine {
namespace {

// Who a block was first found to belong to: a record, or kFreeOwner.
constexpr std::int32_t kFreeOwner = -1;

class TChecker {
public:
    explicit TChecker(TBlobFile& file) : file_(file), geometry_(file.Geometry()) {}

    void CheckHeader() {
        if (file_.Header().Problem(geometry_) != 0)
            Note(TBlobProblemKind::Header, 0, 0);
    }

    void CheckFreeChain() {
        TBlobChainTrail trail(geometry_, file_.Header().EndOffset);
        std::uint32_t link = static_cast<std::uint32_t>(file_.Header().FreeHead);
        for (;;) {
            const TBlobLink kind = trail.Follow(link);
            if (kind == TBlobLink::End)
                return;
            const auto offset = static_cast<std::int32_t>(link);
            if (kind != TBlobLink::Inside)
                return Note(TBlobProblemKind::FreeChain, offset, 0);
            if (!Claim(offset, kFreeOwner))
                return;
            TBlockPin block = Fetch(offset);
            if (!block)
                return Note(TBlobProblemKind::FreeChain, offset, 0);
            link = block->Next();
        }
    }

    void CheckValue(const TBlobValueRef& value) {
        if (value.FirstBlock == 0)
            return;
        const auto stamp = static_cast<std::uint32_t>(value.Stamp);
        TBlobChainTrail trail(geometry_, file_.Header().EndOffset);
        std::uint32_t link = static_cast<std::uint32_t>(value.FirstBlock);
        std::uint32_t previous = 0;
        std::int64_t remaining = 0;
        for (;;) {
            const TBlobLink kind = trail.Follow(link);
            if (kind == TBlobLink::End)
                break;
            const auto offset = static_cast<std::int32_t>(link);
            if (kind != TBlobLink::Inside)
                return Note(TBlobProblemKind::Chain, offset, value);
            if (!Claim(offset, value.RecordNumber))
                return;
            TBlockPin block = Fetch(offset);
            if (!block || block->Stamp() != stamp)
                return Note(TBlobProblemKind::Chain, offset, value);
            const bool first = previous == 0;
            if (first)
                remaining = block->TotalLength();
            const std::int64_t expectedUsed =
                std::min<std::int64_t>(geometry_.Payload(), remaining);
            const bool sound = block->Previous() == previous && block->Used() == expectedUsed &&
                               expectedUsed > 0 && (first || block->TotalLength() == 0);
            if (!sound)
                Note(TBlobProblemKind::BlockLayout, offset, value);
            remaining -= block->Used();
            previous = link;
            link = block->Next();
        }
        if (remaining != 0)
            Note(TBlobProblemKind::BlockLayout, static_cast<std::int32_t>(previous), value);
    }

    void CheckReach() {
        const std::int64_t count = geometry_.BlockCount(file_.Header().EndOffset);
        for (std::int64_t k = 0; k < count; ++k) {
            const std::int64_t offset = BlobFileHeader::kSize + k * geometry_.BlockSize();
            if (owners_.count(static_cast<std::int32_t>(offset)) == 0)
                Note(TBlobProblemKind::UnreachedBlock, static_cast<std::int32_t>(offset), 0);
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

    // Records `owner` for the block; false (and the sharing noted) when the
    // block already has one.
    bool Claim(std::int32_t offset, std::int32_t owner) {
        const auto [entry, added] = owners_.emplace(offset, owner);
        if (!added)
            Note(TBlobProblemKind::SharedBlock, offset, owner == kFreeOwner ? 0 : owner);
        return added;
    }

    // The block, or an empty pin when it cannot be read.
    TBlockPin Fetch(std::int32_t offset) {
        try {
            return file_.FetchBlock(nullptr, offset, 1, false);
        } catch (const EEngineError&) {
            return TBlockPin();
        }
    }

    TBlobFile& file_;
    const BlobGeometry& geometry_;
    std::unordered_map<std::int32_t, std::int32_t> owners_;
    std::vector<TBlobProblem> problems_;
};

}  // namespace

std::vector<TBlobProblem> CheckBlobFile(TBlobFile& file, std::span<const TBlobValueRef> values) {
    TChecker checker(file);
    checker.CheckHeader();
    checker.CheckFreeChain();
    for (const TBlobValueRef& value : values)
        checker.CheckValue(value);
    checker.CheckReach();
    return checker.TakeProblems();
}

}  // namespace qm::engine
