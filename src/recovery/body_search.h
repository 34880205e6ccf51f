#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/blob_slot.h"

namespace qm::recovery {

// The article bodies a payload still holds in whole.
struct FoundBodies {
    // Where the blob file starts in the payload; nothing when no first
    // block of any body was found.
    std::optional<std::int64_t> BlobStart;
    // By slot, in the order given: the body, when its chain is intact.
    std::vector<std::optional<std::string>> Bodies;
};

// Every place where the first block of one of the values the slots name
// could lie (a block that starts its chain and bears the value's stamp)
// votes for where the blob file starts; the place with the most votes is
// taken, and each chain is followed from there. A body is taken only when
// every block of its chain lies in the payload, links back to the block
// before it, bears the stamp, is full but for the last, is visited once,
// and the chain ends at the value's stated length.
FoundBodies FindBodies(std::span<const std::uint8_t> payload,
                       const std::vector<engine::BlobSlot>& slots, std::uint32_t block_size);

}  // namespace qm::recovery
