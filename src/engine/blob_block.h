#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qm::engine {

// The block size of a blob file and what follows from it. Blocks lie one
// after another behind the file header; a block is named by its byte offset,
// and 0 names no block.
class BlobGeometry {
public:
    static constexpr std::int32_t kMinBlockSize = 64;
    // A block's used count is 16 bits wide, so no larger data area can be
    // described.
    static constexpr std::int32_t kMaxBlockSize = 65535 + 18;

    // `blockSize` must lie in kMinBlockSize..kMaxBlockSize.
    explicit BlobGeometry(std::int32_t blockSize);

    static bool IsValidBlockSize(std::int64_t blockSize) {
        return blockSize >= kMinBlockSize && blockSize <= kMaxBlockSize;
    }

    std::int32_t BlockSize() const { return blockSize_; }
    // Data bytes one block carries.
    std::int32_t Payload() const;
    // Whether a whole block starts at `offset` inside a file that ends at
    // `endOffset`.
    bool IsBlockOffset(std::int64_t offset, std::int64_t endOffset) const;
    // Whether `endOffset` can end a file of whole blocks.
    bool IsEndOffset(std::int64_t endOffset) const;
    // Blocks between the header and `endOffset`.
    std::int64_t BlockCount(std::int64_t endOffset) const;
    // Blocks a value of `length` bytes occupies.
    std::int64_t BlocksFor(std::int64_t length) const;

private:
    std::int32_t blockSize_;
};

// The header at the start of every block.
struct BlockHeader {
    static constexpr std::size_t kSize = 18;

    // Neighbours in the value's chain, 0 at either end. In a free block,
    // Next links the free chain.
    std::uint32_t Previous = 0;
    std::uint32_t Next = 0;
    // Data bytes in use in this block.
    std::uint16_t Used = 0;
    std::uint32_t Stamp = 0;
    // The value's whole length in its first block, 0 in the others.
    std::uint32_t TotalLength = 0;

    void EncodeTo(std::span<std::uint8_t, kSize> out) const;
    void DecodeFrom(std::span<const std::uint8_t, kSize> in);
};

// A block as it lies in the file: its header, then its data area. `image`
// is one block long and `data` is that block's data area.
void EncodeBlockImage(const BlockHeader& header, std::span<const std::uint8_t> data,
                      std::span<std::uint8_t> image);
void DecodeBlockImage(std::span<const std::uint8_t> image, BlockHeader& header,
                      std::span<std::uint8_t> data);
// Scrambles or unscrambles the block image of an encrypted table in place:
// header and data area are two runs, each started afresh.
void ScrambleBlockImage(std::span<std::uint8_t> image);

}  // namespace qm::engine
