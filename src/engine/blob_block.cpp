/*
 * Does the arithmetic of a file made of equal blocks behind one header, and converts blocks
 * between their fields and their stored bytes. Nothing here touches a file: callers pass the end
 * offset on each call, so one geometry stays usable while the file grows. Scrambling works on a
 * finished image, so it comes after encoding on the way out and before decoding on the way in.
 */
#include "engine/blob_block.h"

#include <algorithm>

#include "engine/blob_header.h"
#include "engine/byte_order.h"
#include "engine/record_scramble.h"

namespace qm::engine {
namespace {

constexpr std::int64_t kFirstBlockOffset = BlobFileHeader::kSize;

// Byte offsets inside the block header image.
constexpr std::size_t kPreviousAt = 0;
constexpr std::size_t kNextAt = 4;
constexpr std::size_t kUsedAt = 8;
// The 16-bit used count puts the stamp at 10, which is not a multiple of 4, and the fields end at
// 14 + 4 = 18. Compilers usually pad such a struct, so the fields are converted one by one rather
// than copied whole.
constexpr std::size_t kStampAt = 10;
constexpr std::size_t kTotalLengthAt = 14;

}  // namespace

BlobGeometry::BlobGeometry(std::int32_t blockSize) : blockSize_(blockSize) {}

std::int32_t BlobGeometry::Payload() const {
    return blockSize_ - static_cast<std::int32_t>(BlockHeader::kSize);
}

// The lower bound is needed besides the remainder: one block size before the first block also
// leaves remainder 0.
bool BlobGeometry::IsBlockOffset(std::int64_t offset, std::int64_t endOffset) const {
    return offset >= kFirstBlockOffset && offset <= endOffset - blockSize_ &&
           (offset - kFirstBlockOffset) % blockSize_ == 0;
}

bool BlobGeometry::IsEndOffset(std::int64_t endOffset) const {
    return endOffset >= kFirstBlockOffset && (endOffset - kFirstBlockOffset) % blockSize_ == 0;
}

std::int64_t BlobGeometry::BlockCount(std::int64_t endOffset) const {
    return endOffset <= kFirstBlockOffset ? 0 : (endOffset - kFirstBlockOffset) / blockSize_;
}

// Rounds up: blocks of 64 bytes carry 46, so 92 bytes take (92 + 45) / 46 = 2 blocks and 93 take
// 3.
std::int64_t BlobGeometry::BlocksFor(std::int64_t length) const {
    return length <= 0 ? 0 : (length + Payload() - 1) / Payload();
}

void BlockHeader::EncodeTo(std::span<std::uint8_t, kSize> out) const {
    std::uint8_t* p = out.data();
    PutLittleEndian(p + kPreviousAt, Previous);
    PutLittleEndian(p + kNextAt, Next);
    PutLittleEndian(p + kUsedAt, Used);
    PutLittleEndian(p + kStampAt, Stamp);
    PutLittleEndian(p + kTotalLengthAt, TotalLength);
}

void BlockHeader::DecodeFrom(std::span<const std::uint8_t, kSize> in) {
    const std::uint8_t* p = in.data();
    Previous = GetLittleEndian<std::uint32_t>(p + kPreviousAt);
    Next = GetLittleEndian<std::uint32_t>(p + kNextAt);
    Used = GetLittleEndian<std::uint16_t>(p + kUsedAt);
    Stamp = GetLittleEndian<std::uint32_t>(p + kStampAt);
    TotalLength = GetLittleEndian<std::uint32_t>(p + kTotalLengthAt);
}

void EncodeBlockImage(const BlockHeader& header, std::span<const std::uint8_t> data,
                      std::span<std::uint8_t> image) {
    header.EncodeTo(image.first<BlockHeader::kSize>());
    std::copy(data.begin(), data.end(), image.begin() + BlockHeader::kSize);
}

void DecodeBlockImage(std::span<const std::uint8_t> image, BlockHeader& header,
                      std::span<std::uint8_t> data) {
    header.DecodeFrom(image.first<BlockHeader::kSize>());
    const auto area = image.subspan(BlockHeader::kSize, data.size());
    std::copy(area.begin(), area.end(), data.begin());
}

// Because the data area does not continue the header's run, a header read alone can be unscrambled
// without the data behind it.
void ScrambleBlockImage(std::span<std::uint8_t> image) {
    ScrambleBytes(image.first(BlockHeader::kSize), kRecordScrambleStart);
    ScrambleBytes(image.subspan(BlockHeader::kSize), kRecordScrambleStart);
}

}  // namespace qm::engine
