#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/blob_block.h"
#include "engine/blob_buffer.h"
#include "engine/blob_file.h"
#include "engine/blob_header.h"
#include "engine/engine_error.h"
#include "engine/file_list.h"

namespace qm::engine::testing {

// The table state a blob file consults, set by each test.
struct TTestTable : TBlobFileOwner {
    bool Holds = false;
    bool ShortReads = false;
    bool HoldsChanges() const override { return Holds; }
    bool AcceptsShortReads() const override { return ShortReads; }
};

// The engine code `action` raises, or 0 when it raises nothing.
inline int CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EEngineError& error) {
        return error.ErrorCode();
    }
    return 0;
}

// Distinct, position-dependent bytes, so that a value read back in the
// wrong order or from the wrong block shows.
inline std::vector<std::uint8_t> Pattern(std::size_t length, std::uint8_t seed = 1) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
    return bytes;
}

// A fresh blob file of its own file list, with block size 512 unless a
// test says otherwise.
class BlobFileFixture : public ::testing::Test {
protected:
    static constexpr std::int32_t kRecord = 1;
    static constexpr std::int32_t kField = 3;

    void SetUp() override { Create(512); }

    void Create(std::int32_t blockSize) {
        blob_.SetFileName("data.BLB");
        blob_.SetOwner(&table_);
        blob_.SetBlockSize(blockSize);
        blob_.CreateBlobFile();
    }

    std::int32_t S() const { return blob_.Geometry().BlockSize(); }
    std::int32_t Block(std::int32_t k) const { return 512 + k * S(); }

    // Stores `bytes` as a new value (or over the chain at `first`) and
    // returns the first block.
    std::int32_t Store(const std::vector<std::uint8_t>& bytes, std::int32_t stamp,
                       std::int32_t first = 0, std::int32_t oldStamp = 0) {
        TBlobBuffer buffer(blob_, nullptr, kField, kRecord, first, oldStamp);
        buffer.ResizeBlob(0);
        buffer.CopyIn(0, bytes);
        buffer.WriteBlob(stamp);
        return buffer.FirstBlock();
    }

    std::vector<std::uint8_t> Load(std::int32_t first, std::int32_t stamp) {
        TBlobBuffer buffer(blob_, nullptr, kField, kRecord, first, stamp);
        buffer.ReadBlob();
        return {buffer.Bytes().begin(), buffer.Bytes().end()};
    }

    // Writes every change to the file.
    void Flush() {
        blob_.FlushBlocks();
        blob_.WriteBlobHeader(false);
    }

    std::vector<std::uint8_t> FileBytes() {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(blob_.FileLength()));
        blob_.ReadAt(0, bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
        return bytes;
    }

    BlobFileHeader StoredHeader() {
        const auto bytes = FileBytes();
        BlobFileHeader header;
        header.DecodeFrom(std::span<const std::uint8_t, BlobFileHeader::kSize>(
            bytes.data(), BlobFileHeader::kSize));
        return header;
    }

    // The header of the block at `offset` as the file holds it.
    BlockHeader StoredBlock(std::int32_t offset) {
        std::uint8_t image[BlockHeader::kSize];
        blob_.ReadAt(offset, image, BlockHeader::kSize, false);
        BlockHeader header;
        header.DecodeFrom(image);
        return header;
    }

    // Overwrites the stored block header at `offset` and makes the cache
    // forget what it held.
    void Damage(std::int32_t offset, const std::function<void(BlockHeader&)>& change) {
        Flush();
        BlockHeader header = StoredBlock(offset);
        change(header);
        std::uint8_t image[BlockHeader::kSize];
        header.EncodeTo(image);
        blob_.WriteAt(offset, image, BlockHeader::kSize);
        blob_.DropBlockCache();
    }

    TFileList files_;
    TTestTable table_;
    TBlobFile blob_{files_};
};

}  // namespace qm::engine::testing
