#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/blob_block.h"

namespace qm::engine {

class BlobGeometry;
class TBlobFile;

enum class TBlobLink {
    End,        // 0: the chain ends here
    Inside,     // a block of the file not met before on this chain
    Outside,    // not a whole block inside the file
    Revisited,  // a block met before: the chain would go round for ever
};

// The blocks one chain walk has met. Checking each link against it keeps a
// damaged chain from leaving the file or looping.
class TBlobChainTrail {
public:
    TBlobChainTrail(const BlobGeometry& geometry, std::int32_t endOffset);
    // Classifies `offset` and, when it is Inside, records it as met.
    TBlobLink Follow(std::uint32_t offset);
    // Records a block reached other than by a link, such as one just
    // allocated; false when it was met before.
    bool Adopt(std::int32_t offset) { return Meet(static_cast<std::uint32_t>(offset)); }

private:
    // Records `offset` as met; false when it was met before.
    bool Meet(std::uint32_t offset);

    // Most chains are a few blocks long: they are looked for among the
    // first few kept in place, and only a longer chain takes a set.
    static constexpr std::size_t kListedBlocks = 16;

    const BlobGeometry& geometry_;
    std::int32_t endOffset_;
    std::array<std::uint32_t, kListedBlocks> listed_{};
    std::size_t listedCount_ = 0;
    std::unordered_set<std::uint32_t> met_;
};

enum class TChainFault { None, BadLink, Loop };

// One block a chain walk met, with its header as read.
struct TChainBlock {
    std::int32_t Offset = 0;
    BlockHeader Header;
};

// Blocks of a chain in chain order, up to the first fault. A chain of a few
// blocks is listed in place; a longer one's further blocks go on the heap.
class TChainWalk {
public:
    void Add(const TChainBlock& block);
    std::size_t Count() const { return count_; }
    const TChainBlock& operator[](std::size_t i) const {
        return i < kListedInPlace ? inPlace_[i] : later_[i - kListedInPlace];
    }

    TChainFault Fault = TChainFault::None;

private:
    static constexpr std::size_t kListedInPlace = 8;

    std::array<TChainBlock, kListedInPlace> inPlace_;
    std::vector<TChainBlock> later_;
    std::size_t count_ = 0;
};

// Walks the chain from `start` (already on `trail`), stopping at the first
// link that `trail` refuses or that leads to a block not stamped `stamp`.
// Only the blocks' headers are read, and no cache entry is taken for them.
TChainWalk WalkChain(TBlobFile& file, const TChainBlock& start, std::uint32_t stamp,
                     TBlobChainTrail& trail);

// Frees the chain from the block at `start` (already on `trail`) in chain
// order, so that its last block heads the free chain. A chain that is
// damaged anywhere raises 8963 before any block is freed.
void FreeChainFrom(TBlobFile& file, std::int32_t start, std::uint32_t stamp,
                   TBlobChainTrail& trail);

// How FreeBlobChain treats the chain it walks.
struct TChainFreeOptions {
    // Walk and check only; nothing is freed.
    bool CheckOnly = false;
    // A first block that carries another stamp is taken over instead of
    // refused.
    bool TolerateStamps = false;
    // When set, problems are reported here (the message names the record
    // and whether the problem was fixed) instead of raising 8963; the walk
    // then frees what lies before the problem.
    std::function<void(const std::string&)> Report;
};

// Frees the value whose chain starts at `first`, stamped `stamp`, of record
// `recordNumber`. Returns the first block offset the record's slot keeps:
// 0 once freed, `first` when only checking.
std::int32_t FreeBlobChain(TBlobFile& file, std::int32_t first, std::int32_t stamp,
                           std::int32_t recordNumber, const TChainFreeOptions& options);

}  // namespace qm::engine
