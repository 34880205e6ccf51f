#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qm::engine {

class BlobGeometry;

// The header at the start of every blob file. It is kSize bytes whatever the
// block size; the first block follows it at once.
struct BlobFileHeader {
    static constexpr std::size_t kSize = 512;
    static constexpr std::uint8_t kFormatVersion = 4;

    std::int32_t ChangeCounter = 0;
    std::uint8_t Version = kFormatVersion;
    // The most recently freed block, 0 when no block is free.
    std::int32_t FreeHead = 0;
    // Where the next appended block goes.
    std::int32_t EndOffset = static_cast<std::int32_t>(kSize);
    // Stored as it stood at the write; decoding always clears it, since a
    // header just read has no changes of its own yet.
    bool Modified = false;

    // The header of a file without blocks; its change counter is kept by the
    // caller when an existing file is emptied.
    static BlobFileHeader Empty(std::int32_t changeCounter);

    void EncodeTo(std::span<std::uint8_t, kSize> out) const;
    void DecodeFrom(std::span<const std::uint8_t, kSize> in);

    // 0 when a table may trust this header for blocks of `geometry`, else the
    // engine code naming what is wrong: a foreign version, or a free chain
    // or end offset that no block could have.
    std::uint16_t Problem(const BlobGeometry& geometry) const;
};

}  // namespace qm::engine
