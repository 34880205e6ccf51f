/*
 * Converts a slot's header to and from nine stored bytes, writing each number as little-endian at
 * a fixed offset so that struct padding and host byte order do not matter.
 */
#include "engine/record_header.h"

#include "engine/byte_order.h"

namespace qm::engine {

void RecordHeader::EncodeTo(std::span<std::uint8_t, kSize> out) const {
    out[kStatusAt] = Status;
    PutLittleEndian(out.data() + kLinkAt, Link);
    PutLittleEndian(out.data() + kAutoIncAt, AutoIncValue);
}

bool RecordHeader::DecodeFrom(std::span<const std::uint8_t> in) {
    // On failure the members keep their former values.
    if (in.size() < kSize)
        return false;
    Status = in[kStatusAt];
    Link = GetLittleEndian<std::int32_t>(in.data() + kLinkAt);
    AutoIncValue = GetLittleEndian<std::int32_t>(in.data() + kAutoIncAt);
    return true;
}

}  // namespace qm::engine
