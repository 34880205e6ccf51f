#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/index_descriptor.h"

namespace qm::engine {

// How the leaves of one index are packed when its descriptor asks for
// compression. Keys of a non-unique index end in a 4-byte tail that is
// never trailing-compressed.
struct TLeafFormat {
    TKeyCompression Mode = TKeyCompression::None;
    std::size_t KeyLength = 0;
    bool Unique = true;

    std::size_t TailLength() const { return Unique ? 0 : std::min<std::size_t>(4, KeyLength); }
};

// Encoded bytes of one entry; `previous` is nullptr for a page's first entry.
std::size_t CompressedEntrySize(const TLeafFormat& format, const std::uint8_t* previous,
                                const std::uint8_t* key);

// Encoded bytes of `count` entries whose keys lie back to back in `keys`.
std::size_t CompressedEntriesSize(const TLeafFormat& format, const std::uint8_t* keys, int count);

// Writes the entries into `out`; false when they do not fit.
bool EncodeCompressedEntries(const TLeafFormat& format, const std::uint8_t* keys,
                             const std::int32_t* references, int count,
                             std::span<std::uint8_t> out);

// Reads exactly `count` entries that must fill `in` completely; false when
// the bytes are not such entries. `keys` and `references` receive them.
bool DecodeCompressedEntries(const TLeafFormat& format, std::span<const std::uint8_t> in, int count,
                             std::uint8_t* keys, std::int32_t* references);

}  // namespace qm::engine
