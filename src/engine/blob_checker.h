#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qm::engine {

class TBlobFile;

// A stored value as a record's blob slot names it.
struct TBlobValueRef {
    std::int32_t RecordNumber = 0;
    std::int32_t FirstBlock = 0;
    std::int32_t Stamp = 0;
};

enum class TBlobProblemKind {
    Header,          // the header fails the open-time check
    FreeChain,       // the free chain leaves the file, loops or cannot be read
    Chain,           // a value's chain leaves the file, loops, cannot be read or
                     // reaches a block stamped for another value
    SharedBlock,     // a block lies on two chains, or on a chain and the free chain
    BlockLayout,     // a block's previous link, used count or length disagrees
                     // with its place in the chain
    UnreachedBlock,  // a block that is neither free nor part of a value
};

struct TBlobProblem {
    TBlobProblemKind Kind;
    // The block where the problem shows, 0 when it is the header's.
    std::int32_t Offset = 0;
    // The record whose value is affected, 0 for the free chain and header.
    std::int32_t RecordNumber = 0;
};

// Checks the structure of a blob file as the table sees it (cached blocks
// included) against the values its records refer to: every block must be on
// exactly one chain or on the free chain, and each chain must hold its
// value's length in full blocks with consistent links. Changes no block.
std::vector<TBlobProblem> CheckBlobFile(TBlobFile& file, std::span<const TBlobValueRef> values);

}  // namespace qm::engine
