#include "recovery/body_search.h"

#include <unordered_map>

#include "engine/blob_block.h"
#include "engine/blob_header.h"

namespace qm::recovery {
namespace {

engine::BlockHeader HeaderAt(std::span<const std::uint8_t> payload, std::int64_t at) {
    engine::BlockHeader header;
    header.DecodeFrom(
        payload.subspan(static_cast<std::size_t>(at)).first<engine::BlockHeader::kSize>());
    return header;
}

class ChainReader {
public:
    ChainReader(std::span<const std::uint8_t> payload, std::int64_t blob_start,
                std::uint32_t block_size)
        : payload_(payload),
          blob_start_(blob_start),
          geometry_(static_cast<std::int32_t>(block_size)) {}

    // The block at `offset` of the blob file, when it lies whole in the
    // payload.
    bool InPayload(std::int64_t offset) const {
        const std::int64_t header_end = engine::BlobFileHeader::kSize;
        return offset >= header_end && (offset - header_end) % geometry_.BlockSize() == 0 &&
               blob_start_ + offset + geometry_.BlockSize() <=
                   static_cast<std::int64_t>(payload_.size());
    }

    std::optional<std::string> Follow(const engine::BlobSlot& slot) const {
        std::int64_t offset = slot.FirstBlock;
        if (!InPayload(offset)) {
            return std::nullopt;
        }
        const engine::BlockHeader first = HeaderAt(payload_, blob_start_ + offset);
        const std::int64_t length = first.TotalLength;
        const std::int64_t blocks = geometry_.BlocksFor(length);
        // A chain is no longer than the blocks the payload could hold.
        if (length == 0 ||
            blocks * geometry_.BlockSize() > static_cast<std::int64_t>(payload_.size())) {
            return std::nullopt;
        }
        std::string body;
        body.reserve(static_cast<std::size_t>(length));
        std::int64_t previous = 0;
        for (std::int64_t block = 0; block < blocks; ++block) {
            if (!InPayload(offset)) {
                return std::nullopt;
            }
            const engine::BlockHeader header = HeaderAt(payload_, blob_start_ + offset);
            const bool last = block + 1 == blocks;
            const std::int64_t expected_used =
                last ? length - block * geometry_.Payload() : geometry_.Payload();
            if (header.Previous != previous ||
                header.Stamp != static_cast<std::uint32_t>(slot.Stamp) ||
                header.TotalLength != (block == 0 ? length : 0) || header.Used != expected_used ||
                (last && header.Next != 0)) {
                return std::nullopt;
            }
            const auto data = payload_.subspan(
                static_cast<std::size_t>(blob_start_ + offset + engine::BlockHeader::kSize),
                header.Used);
            body.append(data.begin(), data.end());
            previous = offset;
            offset = header.Next;
        }
        return body;
    }

private:
    std::span<const std::uint8_t> payload_;
    std::int64_t blob_start_;
    engine::BlobGeometry geometry_;
};

std::optional<std::int64_t> BlobStart(std::span<const std::uint8_t> payload,
                                      const std::vector<engine::BlobSlot>& slots) {
    std::unordered_multimap<std::uint32_t, std::int64_t> first_blocks;
    for (const engine::BlobSlot& slot : slots) {
        first_blocks.emplace(static_cast<std::uint32_t>(slot.Stamp), slot.FirstBlock);
    }
    std::unordered_map<std::int64_t, std::int64_t> votes;
    const auto size = static_cast<std::int64_t>(payload.size());
    for (std::int64_t at = 0; at + static_cast<std::int64_t>(engine::BlockHeader::kSize) <= size;
         ++at) {
        const engine::BlockHeader header = HeaderAt(payload, at);
        if (header.Previous != 0 || header.Stamp == 0 || header.TotalLength == 0) {
            continue;
        }
        const auto [begin, end] = first_blocks.equal_range(header.Stamp);
        for (auto it = begin; it != end; ++it) {
            if (at >= it->second) {
                ++votes[at - it->second];
            }
        }
    }
    std::optional<std::int64_t> best;
    std::int64_t best_votes = 0;
    for (const auto& [start, count] : votes) {
        if (count > best_votes || (count == best_votes && start < *best)) {
            best = start;
            best_votes = count;
        }
    }
    return best;
}

}  // namespace

FoundBodies FindBodies(std::span<const std::uint8_t> payload,
                       const std::vector<engine::BlobSlot>& slots, std::uint32_t block_size) {
    FoundBodies found;
    found.Bodies.resize(slots.size());
    found.BlobStart = BlobStart(payload, slots);
    if (!found.BlobStart) {
        return found;
    }
    const ChainReader reader(payload, *found.BlobStart, block_size);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        found.Bodies[i] = reader.Follow(slots[i]);
    }
    return found;
}

}  // namespace qm::recovery
