/*
 * Checks the byte layout of a table image and the calls that read and write one. The data, index
 * and optional blob parts each follow a 4-byte little-endian length, and zeros pad the stream to a
 * multiple of 65535. The first tests work on TableImageLayout with made-up bytes, decoding whole,
 * partial and cut images. The later ones use a real table, where BeginImageRead or BeginImageWrite
 * sets up the buffer that ImageSize and the byte calls work on until the matching End call frees
 * it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/byte_order.h"
#include "engine/table_image.h"
#include "engine/table_test_support.h"

namespace qm::engine::testing {
namespace {

// An image whose parts are `data`, `index` and (when given) `blob` bytes
// long, followed by `padding` zero bytes.
std::vector<std::uint8_t> ImageOf(std::uint32_t data, std::uint32_t index,
                                  std::optional<std::uint32_t> blob, std::size_t padding) {
    TableImageLayout layout{data, index, blob.value_or(0), blob.has_value()};
    // Filled with 0x5A first, so part bytes differ from the zeros of the padding; EncodeTo then
    // puts the lengths in their places.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(layout.Length()) + padding, 0x5A);
    layout.EncodeTo(image);
    std::fill(image.end() - static_cast<std::ptrdiff_t>(padding), image.end(), 0);
    return image;
}

TEST(TableImageLayoutTest, PartsFollowTheirLengthsInOrder) {
    const std::vector<std::uint8_t> image = ImageOf(3, 2, 1, 7);
    TableImageLayout layout;
    ASSERT_TRUE(layout.DecodeFrom(image, true));
    EXPECT_EQ(GetLittleEndian<std::uint32_t>(image.data()), 3u);
    EXPECT_EQ(layout.DataAt(), 4);
    // The data part ends at 7, the index length takes 7 to 10, and the index starts at 11. In the
    // same way the blob starts at 17, and the length of 18 leaves out the 7 bytes of padding.
    EXPECT_EQ(layout.IndexAt(), 4 + 3 + 4);
    EXPECT_EQ(GetLittleEndian<std::uint32_t>(image.data() + 7), 2u);
    EXPECT_EQ(layout.BlobAt(), 4 + 3 + 4 + 2 + 4);
    EXPECT_EQ(layout.Length(), 3 + 2 + 1 + 12);

    ASSERT_TRUE(layout.DecodeFrom(ImageOf(3, 2, std::nullopt, 0), false));
    EXPECT_EQ(layout.Length(), 3 + 2 + 8) << "no blob part without blob fields";
    // 10 + 5 + 8 is 23 bytes, so this padding brings the stream to exactly 65535, the most it may
    // have.
    EXPECT_TRUE(layout.DecodeFrom(ImageOf(10, 5, std::nullopt, 65535 - 23), false))
        << "padded up to one step";
}

// While a stream of 36 bytes arrives, each length is taken once its prefix
// is in; a length the stream cannot hold is refused at once.
TEST(TableImageLayoutTest, LengthsAreKnownAsTheirPrefixesArrive) {
    const std::vector<std::uint8_t> image = ImageOf(10, 5, 9, 0);
    // Pairs of bytes received and lengths known. The data length is complete at 4, the index
    // length at 4 + 10 + 4 = 18 and the blob length at 18 + 5 + 4 = 27; one byte before each, the
    // count is still the lower one.
    const std::vector<std::pair<std::size_t, int>> known = {{0, 0},  {3, 0},  {4, 1},  {17, 1},
                                                            {18, 2}, {26, 2}, {27, 3}, {36, 3}};
    for (const auto& [in, parts] : known) {
        TableImageLayout layout;
        const std::optional<int> decoded = layout.DecodeKnown(std::span(image).first(in), 36, true);
        ASSERT_TRUE(decoded.has_value()) << in;
        EXPECT_EQ(*decoded, parts) << in;
    }
    TableImageLayout layout;
    // Ten data bytes and the index length need 18 bytes in all, so a stream of 17 is refused
    // although just the first prefix is in. By the same sum the next case needs 27 and the one
    // after it 36.
    EXPECT_FALSE(layout.DecodeKnown(std::span(image).first(4), 17, true)) << "no room for X";
    EXPECT_FALSE(layout.DecodeKnown(std::span(image).first(18), 26, true)) << "no room for B";
    EXPECT_FALSE(layout.DecodeKnown(std::span(image).first(27), 35, true)) << "blob cut";
    EXPECT_FALSE(layout.DecodeKnown(std::span(image).first(27), 36 + 65535, true))
        << "more padding than a step";
}

struct CutCase {
    std::string Name;
    std::vector<std::uint8_t> Image;
    // Tells the decoder whether to expect a blob part, whatever the image was built with;
    // "NoBlobPrefix" relies on the two differing.
    bool WithBlob;
};

class TableImageCutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(TableImageCutTest, LengthsRunningPastTheBytesAreRefused) {
    TableImageLayout layout;
    EXPECT_FALSE(layout.DecodeFrom(GetParam().Image, GetParam().WithBlob));
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> image, std::size_t keep) {
    image.resize(keep);
    return image;
}

// The image without a blob is 23 bytes long, with the data ending at 14. The cuts at 12, 14 and 22
// thus fall inside the data, before the index length and one byte short of the index's end.
// "NoBlobPrefix" leaves 2 bytes where a length needs 4, and the last case comes to 65536 bytes,
// one past the step.
INSTANTIATE_TEST_SUITE_P(
    Cuts, TableImageCutTest,
    ::testing::Values(CutCase{"Empty", {}, false}, CutCase{"HalfAPrefix", {1, 0}, false},
                      CutCase{"DataCut", Cut(ImageOf(10, 5, std::nullopt, 0), 12), false},
                      CutCase{"NoIndexPrefix", Cut(ImageOf(10, 5, std::nullopt, 0), 14), false},
                      CutCase{"IndexCut", Cut(ImageOf(10, 5, std::nullopt, 0), 22), false},
                      CutCase{"NoBlobPrefix", ImageOf(10, 5, std::nullopt, 2), true},
                      CutCase{"BlobCut", Cut(ImageOf(10, 5, 9, 0), 30), true},
                      // Beyond the next multiple of 65535 lies no image's padding.
                      CutCase{"PaddingBeyondItsStep", ImageOf(10, 5, std::nullopt, 65535 - 22),
                              false}),
    [](const auto& info) { return info.param.Name; });

class TableImageSizeTest : public TableFixture {
protected:
    // Creates the table but leaves it closed; each test opens what it needs and closes it again.
    void SetUp() override { Create(NotesDefinition("data.dat", true)); }
};

struct SizeCase {
    std::int64_t Written;
    std::int64_t Reported;
};

class TableImageCapacityTest : public TableImageSizeTest,
                               public ::testing::WithParamInterface<SizeCase> {};

TEST_P(TableImageCapacityTest, SizeIsTheLengthRoundedUpToWholeStepsWithZeroPadding) {
    TDataTable& table = Open("data.dat");
    const auto before = FilesOf(table);
    table.BeginImageWrite();
    table.WriteImageBytes(nullptr, 0, 0);
    // Read as a length, the first four of these bytes give a number far larger than the stream, so
    // the bytes cannot pass for an image.
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(GetParam().Written), 0xEE);
    EXPECT_EQ(table.WriteImageBytes(bytes.data(), 0, GetParam().Written), GetParam().Written);
    EXPECT_EQ(table.ImageSize(), GetParam().Reported);

    std::vector<std::uint8_t> tail(static_cast<std::size_t>(GetParam().Reported), 0xFF);
    const std::int64_t rest = GetParam().Reported - GetParam().Written;
    // Asks for more than is left and must get just the padding: for 70000 bytes written that is
    // 131070 - 70000 = 61070. With 65535 written nothing is left, and the zero check runs over an
    // empty range.
    EXPECT_EQ(table.ReadImageBytes(tail.data(), GetParam().Written, GetParam().Reported), rest);
    EXPECT_TRUE(std::all_of(tail.begin(), tail.begin() + rest, [](auto b) { return b == 0; }));
    EXPECT_NE(RaisedCode([&] { table.EndImageWrite(); }), 0) << "these bytes are no image";
    EXPECT_EQ(table.ImageSize(), 0) << "the buffer is freed whatever happened";
    EXPECT_EQ(FilesOf(table), before);
    Close(table);
}

// A length that is already a whole step stays as it is, and one byte more takes a full further
// step.
INSTANTIATE_TEST_SUITE_P(Sizes, TableImageCapacityTest,
                         ::testing::Values(SizeCase{70000, 131070}, SizeCase{65535, 65535},
                                           SizeCase{1, 65535}, SizeCase{65536, 131070}));

TEST_F(TableImageSizeTest, BuiltImageHoldsTheFilesBehindTheirLengths) {
    TDataTable& table = Open("data.dat");
    AddNote(table, "one");
    table.FlushTableFiles(false, true, true);
    const auto files = FilesOf(table);
    ASSERT_EQ(files.size(), 3u);

    table.BeginImageRead();
    // The 12 bytes are the three length prefixes.
    const std::int64_t length =
        static_cast<std::int64_t>(files[0].size() + files[1].size() + files[2].size() + 12);
    EXPECT_EQ(table.ImageSize(), RoundUpToStep(length, 65535));
    std::vector<std::uint8_t> image(static_cast<std::size_t>(table.ImageSize()));
    EXPECT_EQ(table.ReadImageBytes(image.data(), 0, table.ImageSize() + 100), table.ImageSize());
    table.EndImageRead();
    EXPECT_EQ(table.ImageSize(), 0);

    TableImageLayout layout;
    ASSERT_TRUE(layout.DecodeFrom(image, true));
    const auto part = [&](std::int64_t at, std::uint32_t size) {
        return std::vector<std::uint8_t>(image.begin() + at, image.begin() + at + size);
    };
    EXPECT_EQ(part(layout.DataAt(), layout.DataLength), files[0]);
    EXPECT_EQ(part(layout.IndexAt(), layout.IndexLength), files[1]);
    EXPECT_EQ(part(layout.BlobAt(), layout.BlobLength), files[2]);
    EXPECT_TRUE(std::all_of(image.begin() + length, image.end(), [](auto b) { return b == 0; }));
    Close(table);
}

// Pieces that start and end inside length prefixes, parts and the padding
// put together the same image as one read.
TEST_F(TableImageSizeTest, ImageReadInPiecesEqualsOneRead) {
    TDataTable& table = Open("data.dat");
    for (int i = 0; i < 40; ++i)
        AddNote(table, "note " + std::to_string(i));
    table.FlushTableFiles(false, true, true);
    table.BeginImageRead();
    const std::int64_t size = table.ImageSize();
    std::vector<std::uint8_t> whole(static_cast<std::size_t>(size));
    ASSERT_EQ(table.ReadImageBytes(whole.data(), 0, size), size);
    // Sizes around the 4 bytes of a prefix make pieces begin and end at varying places within one.
    for (const std::int64_t piece : {1, 3, 4, 5, 4099, 65535}) {
        SCOPED_TRACE(piece);
        // Filled with 0xAA so that a byte the reads skipped does not pass for padding.
        std::vector<std::uint8_t> pieces(whole.size(), 0xAA);
        // The last request may reach past the end of the vector; it relies on the read stopping at
        // the image size.
        for (std::int64_t at = 0; at < size; at += piece)
            ASSERT_EQ(table.ReadImageBytes(pieces.data() + at, at, piece),
                      std::min(piece, size - at));
        EXPECT_TRUE(pieces == whole);
    }
    table.EndImageRead();
    Close(table);
}

TEST_F(TableImageSizeTest, ReadsStopAtTheReportedSize) {
    TDataTable& table = Open("data.dat");
    table.BeginImageRead();
    const std::int64_t size = table.ImageSize();
    std::vector<std::uint8_t> buffer(16);
    EXPECT_EQ(table.ReadImageBytes(buffer.data(), size, 16), 0);
    EXPECT_EQ(table.ReadImageBytes(buffer.data(), size + 5, 16), 0);
    EXPECT_EQ(table.ReadImageBytes(buffer.data(), size - 10, 16), 10);
    // A negative offset yields no bytes, just as one past the end does.
    EXPECT_EQ(table.ReadImageBytes(buffer.data(), -1, 16), 0);
    table.EndImageRead();
    Close(table);
}

TEST_F(TableImageSizeTest, TablesThatAreNotOpenHaveNoImage) {
    // The file exists, since SetUp created it, but this object was not opened. The calls must then
    // do nothing and return 0, and neither End call may raise an error.
    TDataTable closed(directory_, "data.dat", true);
    closed.BeginImageRead();
    EXPECT_EQ(closed.ImageSize(), 0);
    EXPECT_EQ(closed.WriteImageBytes("x", 0, 1), 0);
    closed.EndImageRead();
    closed.EndImageWrite();
    EXPECT_FALSE(closed.IsOpen());
}

}  // namespace
}  // namespace qm::engine::testing
