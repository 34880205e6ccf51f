/*
 * Follows the links between blob blocks and frees whole chains. A walk first gathers offsets and
 * headers, with the trail vetting each link, and only then are blocks freed, so freeing never
 * depends on reading a link from a block already released. FreeChainFrom refuses a chain with any
 * fault, while FreeBlobChain can report the fault and free the part before it.
 */
#include "engine/blob_chain.h"

#include <algorithm>

#include "engine/blob_file.h"
#include "engine/engine_error_codes.h"

namespace qm::engine {
namespace {

// The texts end in "# " because the record number and the outcome are appended, as in "# 7, error
// fixed".
constexpr const char* kBadFirstBlock = "Invalid BLOB offset in BLOB file for physical record # ";
constexpr const char* kBadLink = "Invalid intra-block pointer in BLOB file for physical record # ";
constexpr const char* kLoop = "Recursive intra-block pointer in BLOB file for physical record # ";

// Frees the walked blocks in chain order; the first keeps `stamp`.
void FreeBlocks(TBlobFile& file, const TChainWalk& walk, std::uint32_t stamp) {
    for (std::size_t i = 0; i < walk.Count(); ++i)
        file.FreeBlockAt(walk[i].Offset, walk[i].Header, i == 0 ? stamp : walk[i].Header.Stamp);
}

}  // namespace

TBlobChainTrail::TBlobChainTrail(const BlobGeometry& geometry, std::int32_t endOffset)
    : geometry_(geometry), endOffset_(endOffset) {}

TBlobLink TBlobChainTrail::Follow(std::uint32_t offset) {
    if (offset == 0)
        return TBlobLink::End;
    // A refused offset is not recorded as met; zero is handled before this as the regular end.
    if (!geometry_.IsBlockOffset(offset, endOffset_))
        return TBlobLink::Outside;
    return Meet(offset) ? TBlobLink::Inside : TBlobLink::Revisited;
}

bool TBlobChainTrail::Meet(std::uint32_t offset) {
    const auto listedEnd = listed_.begin() + static_cast<std::ptrdiff_t>(listedCount_);
    if (std::find(listed_.begin(), listedEnd, offset) != listedEnd)
        return false;
    // The first 16 offsets go into the array and the 17th starts the set. Each offset lives in
    // just one of them, so both are consulted before it counts as new.
    if (listedCount_ < kListedBlocks) {
        listed_[listedCount_++] = offset;
        return true;
    }
    return met_.insert(offset).second;
}

void TChainWalk::Add(const TChainBlock& block) {
    // The ninth block, index 8, becomes element 0 of the vector, matching the index operator.
    if (count_ < kListedInPlace)
        inPlace_[count_] = block;
    else
        later_.push_back(block);
    ++count_;
}

TChainWalk WalkChain(TBlobFile& file, const TChainBlock& start, std::uint32_t stamp,
                     TBlobChainTrail& trail) {
    TChainWalk walk;
    TChainBlock current = start;
    for (;;) {
        // The start is added without asking the trail, so the caller must have recorded it;
        // otherwise a link back to it would pass as new.
        walk.Add(current);
        const std::uint32_t next = current.Header.Next;
        const TBlobLink link = trail.Follow(next);
        if (link == TBlobLink::End)
            return walk;
        if (link != TBlobLink::Inside) {
            walk.Fault = link == TBlobLink::Revisited ? TChainFault::Loop : TChainFault::BadLink;
            return walk;
        }
        current.Offset = static_cast<std::int32_t>(next);
        current.Header = file.ReadBlockHeaderAt(current.Offset);
        // The mismatched block is not added. If 10 links to 20 and 20 to a block 30 with another
        // stamp, the walk holds 10 and 20 with a BadLink fault.
        if (current.Header.Stamp != stamp) {
            walk.Fault = TChainFault::BadLink;
            return walk;
        }
    }
}

void FreeChainFrom(TBlobFile& file, std::int32_t start, std::uint32_t stamp,
                   TBlobChainTrail& trail) {
    const TChainBlock head{start, file.ReadBlockHeaderAt(start)};
    if (head.Header.Stamp != stamp)
        file.Fail(kBlobCorrupt);
    const TChainWalk walk = WalkChain(file, head, stamp, trail);
    if (walk.Fault != TChainFault::None)
        file.Fail(kBlobCorrupt);
    FreeBlocks(file, walk, stamp);
}

std::int32_t FreeBlobChain(TBlobFile& file, std::int32_t first, std::int32_t stamp,
                           std::int32_t recordNumber, const TChainFreeOptions& options) {
    if (first == 0)
        return 0;
    const std::int32_t kept = options.CheckOnly ? first : 0;
    const auto problem = [&](const char* text) {
        // Without a Report the failure is raised here, so the code after a call to problem runs
        // only when problems are reported.
        if (!options.Report)
            file.Fail(kBlobCorrupt);
        options.Report(text + std::to_string(recordNumber) + ", " +
                       (options.CheckOnly ? "error not fixed" : "error fixed"));
    };
    TBlobChainTrail trail(file.Geometry(), file.Header().EndOffset);
    // This also puts the first block on the trail, as WalkChain requires. When a bad offset is
    // reported outside check-only mode, nothing is freed but the slot still gets 0.
    if (trail.Follow(static_cast<std::uint32_t>(first)) != TBlobLink::Inside) {
        problem(kBadFirstBlock);
        return kept;
    }
    const std::uint32_t expected = static_cast<std::uint32_t>(stamp);
    const TChainBlock head{first, file.ReadBlockHeaderAt(first)};
    const std::uint32_t chainStamp = head.Header.Stamp;
    if (chainStamp != expected && !options.TolerateStamps) {
        problem(kBadFirstBlock);
        return kept;
    }
    // The walk uses the stamp the first block carries, not the expected one. With 5 expected and 9
    // tolerated on the first block, the rest must carry 9, and the first is then freed with 5.
    const TChainWalk walk = WalkChain(file, head, chainStamp, trail);
    if (walk.Fault != TChainFault::None)
        problem(walk.Fault == TChainFault::Loop ? kLoop : kBadLink);
    if (options.CheckOnly)
        return kept;
    FreeBlocks(file, walk, expected);
    return kept;
}

}  // namespace qm::engine
