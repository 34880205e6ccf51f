/*
 * Converts a blob slot to and from eight little-endian bytes, the chain start first and the stamp
 * after it.
 */
#include "engine/blob_slot.h"

#include "engine/byte_order.h"

namespace qm::engine {

void BlobSlot::EncodeTo(std::span<std::uint8_t, kSize> out) const {
    PutLittleEndian(out.data() + kFirstBlockAt, FirstBlock);
    PutLittleEndian(out.data() + kStampAt, Stamp);
}

bool BlobSlot::DecodeFrom(std::span<const std::uint8_t> in) {
    // A short input leaves both fields as they were.
    if (in.size() < kSize)
        return false;
    FirstBlock = GetLittleEndian<std::int32_t>(in.data() + kFirstBlockAt);
    Stamp = GetLittleEndian<std::int32_t>(in.data() + kStampAt);
    return true;
}

}  // namespace qm::engine
