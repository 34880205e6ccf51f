/*
 * Checks the byte layout of the file header and the block header and the arithmetic on block
 * offsets, without opening a file. Both headers are encoded into images, compared byte by byte and
 * decoded again, because files already written depend on these positions. The geometry cases use
 * the same rules that decide whether a stored header or offset can be accepted.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "engine/blob_block.h"
#include "engine/blob_header.h"
#include "engine/engine_error_codes.h"

namespace qm::engine {
namespace {

// The change counter is at byte 0, the version at 8, the free head at 9, the end offset at 13 and
// the modified flag at 17. Numbers are stored low byte first, so 1024 at byte 9 appears as 0, 4,
// 0, 0.
TEST(BlobFileHeaderTest, EncodesFieldsAtTheirOffsetsAndZeroElsewhere) {
    BlobFileHeader header;
    header.ChangeCounter = 0x01020304;
    header.FreeHead = 1024;
    header.EndOffset = 2048;
    header.Modified = true;
    std::array<std::uint8_t, BlobFileHeader::kSize> image;
    // Filling the image first makes any byte that encoding fails to set show up as 0xEE.
    image.fill(0xEE);
    header.EncodeTo(image);

    const std::array<std::uint8_t, 18> expected = {4, 3, 2, 1, 0, 0, 0, 0, 4,
                                                   0, 4, 0, 0, 0, 8, 0, 0, 1};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(image[i], expected[i]) << i;
    for (std::size_t i = expected.size(); i < image.size(); ++i)
        ASSERT_EQ(image[i], 0) << i;

    BlobFileHeader decoded;
    decoded.DecodeFrom(image);
    EXPECT_EQ(decoded.ChangeCounter, 0x01020304);
    EXPECT_EQ(decoded.Version, 4);
    EXPECT_EQ(decoded.FreeHead, 1024);
    EXPECT_EQ(decoded.EndOffset, 2048);
    EXPECT_FALSE(decoded.Modified) << "the stored flag is ignored on read";
}

// One header and the code it must produce, with 0 for an acceptable one. A free head of 0 means
// that there is no free block.
struct HeaderCase {
    std::uint8_t version;
    std::int32_t freeHead;
    std::int32_t endOffset;
    std::uint16_t problem;
};

class BlobHeaderProblemTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(BlobHeaderProblemTest, FlagsHeadersNoBlockCouldHave) {
    const HeaderCase& c = GetParam();
    BlobFileHeader header;
    header.Version = c.version;
    header.FreeHead = c.freeHead;
    header.EndOffset = c.endOffset;
    EXPECT_EQ(header.Problem(BlobGeometry(512)), c.problem);
}

// An end offset must be 512 plus whole blocks: 1000 leaves 488 bytes, which is no full block. A
// free head must be the start of a block before the end, so 1536 is the last one possible when the
// file ends at 2048.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlobHeaderProblemTest,
    ::testing::Values(HeaderCase{4, 0, 512, 0}, HeaderCase{4, 512, 1024, 0},
                      HeaderCase{4, 1536, 2048, 0}, HeaderCase{3, 0, 512, kWrongVersion},
                      HeaderCase{4, 512, 512, kHeaderCorrupt},    // free block in an empty file
                      HeaderCase{4, 2048, 2048, kHeaderCorrupt},  // free block at the end
                      HeaderCase{4, 600, 2048, kHeaderCorrupt},   // between two blocks
                      HeaderCase{4, 100, 2048, kHeaderCorrupt},   // inside the header
                      HeaderCase{4, -512, 2048, kHeaderCorrupt},
                      HeaderCase{4, 0, 511, kHeaderCorrupt},     // end inside the header
                      HeaderCase{4, 0, 1000, kHeaderCorrupt}));  // end between blocks

// The used count takes two bytes and the other fields four each, 18 in all. The count 494 is
// 0x01EE and is stored as EE 01 at byte 8; the length 1000 is 0x03E8 and is stored as E8 03 at
// byte 14.
TEST(BlockHeaderTest, EncodesLittleEndianAtFixedOffsets) {
    BlockHeader header{0x00000A00, 0x00000C00, 494, 0x11223344, 1000};
    std::array<std::uint8_t, BlockHeader::kSize> image{};
    header.EncodeTo(image);
    const std::array<std::uint8_t, BlockHeader::kSize> expected = {
        0x00, 0x0A, 0, 0, 0x00, 0x0C, 0, 0, 0xEE, 0x01, 0x44, 0x33, 0x22, 0x11, 0xE8, 0x03, 0, 0};
    EXPECT_EQ(image, expected);

    BlockHeader decoded;
    decoded.DecodeFrom(image);
    EXPECT_EQ(decoded.Previous, header.Previous);
    EXPECT_EQ(decoded.Next, header.Next);
    EXPECT_EQ(decoded.Used, header.Used);
    EXPECT_EQ(decoded.Stamp, header.Stamp);
    EXPECT_EQ(decoded.TotalLength, header.TotalLength);
}

TEST(BlobGeometryTest, NamesWholeBlocksInsideTheFileOnly) {
    const BlobGeometry geometry(512);
    EXPECT_EQ(geometry.Payload(), 494);
    EXPECT_TRUE(geometry.IsBlockOffset(512, 1024));
    EXPECT_TRUE(geometry.IsBlockOffset(1024, 1536));
    EXPECT_FALSE(geometry.IsBlockOffset(1024, 1024)) << "the end offset is no block yet";
    EXPECT_FALSE(geometry.IsBlockOffset(0, 1024));
    EXPECT_FALSE(geometry.IsBlockOffset(513, 2048));
    EXPECT_FALSE(geometry.IsBlockOffset(1536, 1800)) << "a block reaching past the end";
    EXPECT_EQ(geometry.BlockCount(512), 0);
    EXPECT_EQ(geometry.BlockCount(2048), 3);
}

// A value of 1000 bytes needs 494 + 494 + 12, hence three blocks. A 64-byte block has room for 46
// data bytes, so 47 need a second.
TEST(BlobGeometryTest, CountsBlocksForAValue) {
    const BlobGeometry geometry(512);
    EXPECT_EQ(geometry.BlocksFor(0), 0);
    EXPECT_EQ(geometry.BlocksFor(494), 1);
    EXPECT_EQ(geometry.BlocksFor(495), 2);
    EXPECT_EQ(geometry.BlocksFor(1000), 3);
    EXPECT_EQ(BlobGeometry(64).BlocksFor(47), 2);
}

// The used count has 16 bits, so a block may hold at most 65535 data bytes; with the 18-byte
// header that gives 65553 as the largest size.
TEST(BlobGeometryTest, AcceptsOnlyBlockSizesAUsedCountCanDescribe) {
    EXPECT_FALSE(BlobGeometry::IsValidBlockSize(63));
    EXPECT_TRUE(BlobGeometry::IsValidBlockSize(64));
    EXPECT_TRUE(BlobGeometry::IsValidBlockSize(65553));
    EXPECT_FALSE(BlobGeometry::IsValidBlockSize(65554));
}

}  // namespace
}  // namespace qm::engine
