/*
 * Translates the blob file header between its fields and a fixed byte image, and judges whether
 * decoded fields fit a given block layout. DecodeFrom takes over whatever the bytes say, so
 * Problem has to be asked before the offsets are followed.
 */
#include "engine/blob_header.h"

#include <cstring>

#include "engine/blob_block.h"
#include "engine/byte_order.h"
#include "engine/engine_error_codes.h"

namespace qm::engine {
namespace {

// Byte offsets inside the header image; every other byte is zero.
constexpr std::size_t kChangeCounterAt = 0;
// From here the fields are packed without padding: 8 + 1 = 9, 9 + 4 = 13, 13 + 4 = 17. The 32-bit
// values are therefore unaligned and are moved byte by byte.
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kFreeHeadAt = 9;
constexpr std::size_t kEndOffsetAt = 13;
constexpr std::size_t kModifiedAt = 17;

}  // namespace

BlobFileHeader BlobFileHeader::Empty(std::int32_t changeCounter) {
    BlobFileHeader header;
    header.ChangeCounter = changeCounter;
    header.Modified = true;
    return header;
}

void BlobFileHeader::EncodeTo(std::span<std::uint8_t, kSize> out) const {
    std::uint8_t* p = out.data();
    std::memset(p, 0, kSize);
    PutLittleEndian(p + kChangeCounterAt, ChangeCounter);
    p[kVersionAt] = Version;
    PutLittleEndian(p + kFreeHeadAt, FreeHead);
    PutLittleEndian(p + kEndOffsetAt, EndOffset);
    p[kModifiedAt] = Modified ? 1 : 0;
}

void BlobFileHeader::DecodeFrom(std::span<const std::uint8_t, kSize> in) {
    const std::uint8_t* p = in.data();
    ChangeCounter = GetLittleEndian<std::int32_t>(p + kChangeCounterAt);
    Version = p[kVersionAt];
    FreeHead = GetLittleEndian<std::int32_t>(p + kFreeHeadAt);
    EndOffset = GetLittleEndian<std::int32_t>(p + kEndOffsetAt);
    Modified = false;
}

std::uint16_t BlobFileHeader::Problem(const BlobGeometry& geometry) const {
    if (Version != kFormatVersion)
        return kWrongVersion;
    // Checked before FreeHead, which is judged against this end offset.
    if (!geometry.IsEndOffset(EndOffset))
        return kHeaderCorrupt;
    if (FreeHead != 0 && !geometry.IsBlockOffset(FreeHead, EndOffset))
        return kHeaderCorrupt;
    return 0;
}

}  // namespace qm::engine
