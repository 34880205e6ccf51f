#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/blob_slot.h"

namespace qm::recovery {

struct FoundBody {
    std::string Text;
    // Payload offsets of the first byte of its earliest block and past the
    // last byte of its furthest one.
    std::int64_t Begin = 0;
    std::int64_t End = 0;
    // Where the blob file it was read from starts in the payload.
    std::int64_t Start = 0;
    // Found with the blob file shifted from its place: data before it was
    // damaged, and what follows damage may have been changed by it too.
    bool Displaced = false;
};

// The article bodies a payload still holds in whole.
struct FoundBodies {
    // Where the blob file starts in the payload; nothing when no first
    // block of any body was found.
    std::optional<std::int64_t> BlobStart;
    // By slot, in the order given: the body, when its chain is intact.
    std::vector<std::optional<FoundBody>> Bodies;
};

// Every place where the first block of one of the values the slots name
// could lie (a block that starts its chain and bears the value's stamp)
// points to a place where the blob file could start; each chain is followed
// from the few best of those places, and every whole chain votes for where
// the file lies (see AlignmentVotes for which place is the file's own). A
// body is taken from the file's place, or else from the best voted other
// place where its chain is whole. A chain is whole only when every
// block of its chain lies in the payload, links back to the block before
// it, bears the stamp, is full but for the last, and the chain ends at the
// value's stated length.
FoundBodies FindBodies(std::span<const std::uint8_t> payload,
                       const std::vector<engine::BlobSlot>& slots, std::uint32_t block_size);

}  // namespace qm::recovery
