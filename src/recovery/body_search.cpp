/*
 * Recovers blob values from a payload in which the place of the blob file is unknown.
 * StartsByStamp scans the payload for first blocks and turns each match into a possible file
 * start; those header votes merely order the places to try. ChainReader then follows each slot's
 * chain from its best places, and the whole chains cast a second set of votes, which fixes the
 * file's place. Bodies are chosen after all chains are in, since both the choice and the Displaced
 * mark depend on that place.
 */
#include "recovery/body_search.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "engine/blob_block.h"
#include "engine/blob_header.h"
#include "recovery/alignment_votes.h"

namespace qm::recovery {
namespace {

// A chain is followed from no more places than this, so that a crafted
// payload full of first blocks bearing one stamp costs little.
constexpr std::size_t kStartsTried = 8;

// The caller must have checked that a whole header fits at this offset, as subspan and first do
// not check it.
engine::BlockHeader HeaderAt(std::span<const std::uint8_t> payload, std::int64_t at) {
    engine::BlockHeader header;
    header.DecodeFrom(
        payload.subspan(static_cast<std::size_t>(at)).first<engine::BlockHeader::kSize>());
    return header;
}

class ChainReader {
public:
    ChainReader(std::span<const std::uint8_t> payload, std::uint32_t block_size)
        : payload_(payload), geometry_(static_cast<std::int32_t>(block_size)) {}

    // The value `slot` names in a blob file starting at `blob_start`, when
    // its chain is whole there.
    std::optional<FoundBody> Follow(const engine::BlobSlot& slot, std::int64_t blob_start) const {
        std::int64_t offset = slot.FirstBlock;
        if (!InPayload(blob_start, offset)) {
            return std::nullopt;
        }
        // The length comes from the payload and may be garbage, so it is tested against the
        // payload's size before any memory is reserved for it.
        const std::int64_t length = HeaderAt(payload_, blob_start + offset).TotalLength;
        const std::int64_t blocks = geometry_.BlocksFor(length);
        // A chain is no longer than the blocks the payload could hold.
        if (length == 0 ||
            blocks * geometry_.BlockSize() > static_cast<std::int64_t>(payload_.size())) {
            return std::nullopt;
        }
        // Begin and End both start at the first block and are widened block by block, because a
        // chain may run backwards through the file as well as forwards.
        FoundBody body{{}, blob_start + offset, blob_start + offset, blob_start, false};
        body.Text.reserve(static_cast<std::size_t>(length));
        std::int64_t previous = 0;
        for (std::int64_t block = 0; block < blocks; ++block) {
            if (!InPayload(blob_start, offset)) {
                return std::nullopt;
            }
            const std::int64_t at = blob_start + offset;
            const engine::BlockHeader header = HeaderAt(payload_, at);
            const bool last = block + 1 == blocks;
            // If a block carried 500 bytes, a value of 1200 would take three blocks, with 500, 500
            // and 1200 - 2 * 500 = 200 bytes used.
            const std::int64_t expected_used =
                last ? length - block * geometry_.Payload() : geometry_.Payload();
            // Previous holds an offset within the blob file, and 0 in the first block. The total
            // length is stated in the first block and is 0 in the others. Matching Used against
            // the expected count also keeps the read below inside the block.
            if (header.Previous != previous ||
                header.Stamp != static_cast<std::uint32_t>(slot.Stamp) ||
                header.TotalLength != (block == 0 ? length : 0) || header.Used != expected_used ||
                (last && header.Next != 0)) {
                return std::nullopt;
            }
            const auto data = payload_.subspan(
                static_cast<std::size_t>(at + engine::BlockHeader::kSize), header.Used);
            body.Text.append(data.begin(), data.end());
            body.Begin = std::min(body.Begin, at);
            body.End = std::max(body.End, at + geometry_.BlockSize());
            previous = offset;
            // A damaged link is caught at the top of the next round, by InPayload or by the header
            // checks. The block count bounds the loop, so links that form a circle cannot keep it
            // running.
            offset = header.Next;
        }
        return body;
    }

private:
    // Whether the block at `offset` of the blob file lies whole in the
    // payload.
    bool InPayload(std::int64_t blob_start, std::int64_t offset) const {
        // Blocks follow the file header back to back, so an offset is valid when its distance from
        // the header's end is a multiple of the block size.
        const std::int64_t header_end = engine::BlobFileHeader::kSize;
        return offset >= header_end && (offset - header_end) % geometry_.BlockSize() == 0 &&
               blob_start + offset + geometry_.BlockSize() <=
                   static_cast<std::int64_t>(payload_.size());
    }

    std::span<const std::uint8_t> payload_;
    engine::BlobGeometry geometry_;
};

// By slot, the blob file starts its first block's stamp points to.
std::vector<std::vector<std::int64_t>> StartsByStamp(std::span<const std::uint8_t> payload,
                                                     const std::vector<engine::BlobSlot>& slots,
                                                     AlignmentVotes& votes) {
    // A multimap, because slots may share a stamp; a first block bearing it then proposes a start
    // for each of them.
    std::unordered_multimap<std::uint32_t, std::size_t> by_stamp;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        by_stamp.emplace(static_cast<std::uint32_t>(slots[i].Stamp), i);
    }
    std::vector<std::vector<std::int64_t>> starts(slots.size());
    const auto size = static_cast<std::int64_t>(payload.size());
    // The scan goes byte by byte, since a shift can leave blocks at any offset and no alignment
    // can be relied on.
    for (std::int64_t at = 0; at + static_cast<std::int64_t>(engine::BlockHeader::kSize) <= size;
         ++at) {
        const engine::BlockHeader header = HeaderAt(payload, at);
        if (header.Previous != 0 || header.Stamp == 0 || header.TotalLength == 0) {
            continue;
        }
        const auto [begin, end] = by_stamp.equal_range(header.Stamp);
        for (auto it = begin; it != end; ++it) {
            const std::int64_t first_block = slots[it->second].FirstBlock;
            // A first block found at 9000 for a slot naming offset 1000 puts the file's start at
            // 8000. A block found at 600 would put it before the payload, so it is passed over.
            if (at >= first_block) {
                votes.Add(at - first_block, at);
                starts[it->second].push_back(at - first_block);
            }
        }
    }
    return starts;
}

}  // namespace

FoundBodies FindBodies(std::span<const std::uint8_t> payload,
                       const std::vector<engine::BlobSlot>& slots, std::uint32_t block_size) {
    FoundBodies found;
    found.Bodies.resize(slots.size());
    // Stray first-block look-alikes abound (a record slot names a block and
    // a stamp too), so only whole chains vote for where the file lies.
    AlignmentVotes headers;
    std::vector<std::vector<std::int64_t>> starts = StartsByStamp(payload, slots, headers);
    const ChainReader reader(payload, block_size);
    AlignmentVotes chains;
    std::vector<std::vector<std::pair<std::int64_t, FoundBody>>> whole(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        std::vector<std::int64_t>& tried = starts[i];
        // Most votes first, and the lower start on a tie. The order has to be settled before the
        // list is cut to kStartsTried, or the true place could be dropped.
        std::sort(tried.begin(), tried.end(), [&headers](std::int64_t a, std::int64_t b) {
            return std::make_tuple(headers.VotesFor(a), -a) >
                   std::make_tuple(headers.VotesFor(b), -b);
        });
        tried.resize(std::min(tried.size(), kStartsTried));
        for (const std::int64_t start : tried) {
            if (std::optional<FoundBody> body = reader.Follow(slots[i], start)) {
                // A slot proposes a given start at most once, so a start's votes here are the
                // number of slots whose chains are whole there.
                chains.Add(start, body->Begin);
                whole[i].emplace_back(start, std::move(*body));
            }
        }
    }
    // Without a single whole chain there is no place to report, and each entry in Bodies stays
    // empty.
    found.BlobStart = chains.InPlace();
    if (!found.BlobStart) {
        return found;
    }
    // The file's own place beats any other however many votes that has; the rest are ranked by
    // votes, then by lower start.
    const auto rank = [&](std::int64_t start) {
        return std::make_tuple(start == *found.BlobStart, chains.VotesFor(start), -start);
    };
    for (std::size_t i = 0; i < slots.size(); ++i) {
        for (auto& [start, body] : whole[i]) {
            // A chain whole at a start that too few others support is left out, even when it is
            // the slot's one candidate.
            if (chains.Counts(start) &&
                (!found.Bodies[i] || rank(start) > rank(found.Bodies[i]->Start))) {
                found.Bodies[i] = std::move(body);
            }
        }
        if (found.Bodies[i]) {
            found.Bodies[i]->Displaced = found.Bodies[i]->Start != *found.BlobStart;
        }
    }
    return found;
}

}  // namespace qm::recovery
