/*
 * Pins the stored layout of the engine's structures byte by byte: data header, field descriptor,
 * record header and blob slot, along with the placement of field areas and record slots. The image
 * tests encode a filled structure, compare it with literal offsets or bytes, and decode it; the
 * two larger ones are then encoded again to show that nothing was lost. Decoders answer short or
 * overlong input with false. The literals describe the file format, so changing one means changing
 * what existing files must look like.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "data_test_support.h"
#include "engine/blob_slot.h"
#include "engine/byte_order.h"
#include "engine/data_header.h"
#include "engine/field_descriptor.h"
#include "engine/record_header.h"

namespace qm::engine {
namespace {

using testing::ArticleFields;
using testing::MakeField;
using testing::TopicFields;

// One table and the layout it must produce. The offsets and physicalSizes run parallel to fields,
// and firstSlot is the file position of record 1.
struct LayoutCase {
    const char* table;
    std::vector<FieldDescriptor> fields;
    std::vector<std::uint16_t> offsets;
    std::vector<std::uint8_t> physicalSizes;
    std::int64_t recordSize;
    std::int64_t firstSlot;
};

class DocumentTableLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DocumentTableLayout, MatchesTheDocumentFormat) {
    const LayoutCase& c = GetParam();
    // The loop indexes the lists together, so a shorter offsets list must stop the test before it
    // is read past its end.
    ASSERT_EQ(c.fields.size(), c.offsets.size());
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
        EXPECT_EQ(c.fields[i].Offset, c.offsets[i]) << c.fields[i].Name;
        EXPECT_EQ(c.fields[i].PhysicalSize, c.physicalSizes[i]) << c.fields[i].Name;
    }
    EXPECT_EQ(RecordSizeOf(c.fields), c.recordSize);
    EXPECT_EQ(FirstSlotOffset(static_cast<std::int32_t>(c.fields.size())), c.firstSlot);
    // Record numbers start at 1, so record 3 lies two record sizes past the first slot: 4735 + 2 *
    // 676 = 6087 for articles.
    EXPECT_EQ(SlotOffset(static_cast<std::int32_t>(c.fields.size()),
                         static_cast<std::int32_t>(c.recordSize), 3),
              c.firstSlot + 2 * c.recordSize);
}

// Offset 5 places the first field on the auto-increment value inside the 9-byte record header, so
// it adds no area. Later fields take a flag byte plus their size: 9 + 52 = 61, 61 + 9 = 70, 70 +
// 102 = 172, 172 + 252 = 424, and 424 + 252 = 676 ends the record.
INSTANTIATE_TEST_SUITE_P(
    Tables, DocumentTableLayout,
    ::testing::Values(LayoutCase{"articles",
                                 ArticleFields(),
                                 {5, 9, 61, 70, 172, 424},
                                 {4, 51, 8, 101, 251, 251},
                                 676,
                                 4735},
                      LayoutCase{"topics", TopicFields(), {5, 9, 61}, {4, 51, 51}, 113, 2431}),
    [](const auto& info) { return std::string(info.param.table); });

TEST(FieldLayout, FieldsWithoutStorageTakeNoArea) {
    std::vector<FieldDescriptor> fields = {MakeField(1, "A", kFieldSmallInt),
                                           MakeField(2, "B", kFieldFloat),
                                           MakeField(3, "C", kFieldRaw10)};
    fields[1].NoStorage = 1;
    // A takes 1 + 2 bytes from 9 and C takes 1 + 10 from 12. With storage, B would have pushed C 9
    // bytes further.
    EXPECT_EQ(LayOutFieldAreas(fields), 9 + 3 + 11);
    EXPECT_EQ(fields[1].Offset, 0);
    EXPECT_EQ(fields[2].Offset, 12);
}

TEST(FieldLayout, PhysicalSizesFollowTheType) {
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {
        {kFieldDate, 4},      {kFieldBlob, 8},  {kFieldBoolean, 2}, {kFieldSmallInt, 2},
        {kFieldInteger, 4},   {kFieldFloat, 8}, {kFieldBcd, 8},     {kFieldTime, 4},
        {kFieldTimestamp, 8}, {kFieldWord, 2},  {kFieldRaw4, 4},    {kFieldRaw10, 10}};
    for (const auto& [type, size] : cases) {
        // The declared size passed is 0, so the result has to come from the type alone.
        EXPECT_EQ(PhysicalSizeFor(type, 0), size) << int(type);
    }
    // A string needs one byte more than its declared length; the byte types below use the declared
    // size as it is.
    EXPECT_EQ(PhysicalSizeFor(kFieldString, 50), 51);
    EXPECT_EQ(PhysicalSizeFor(kFieldBytes, 17), 17);
    EXPECT_EQ(PhysicalSizeFor(kFieldSizedRaw, 17), 17);
    EXPECT_EQ(PhysicalSizeFor(40, 3), 3);
}

TEST(DataHeaderImage, EncodesEveryFieldAtItsOffset) {
    DataHeader header;
    header.ChangeCounter = 0x01020304;
    header.BlobBlockSize = 512;
    header.Version = 4;
    header.DeletedChainHead = 7;
    header.NextRecordNumber = 9;
    header.LastAutoIncValue = -3;
    header.RecordSize = 676;
    header.FieldCount = 6;
    header.BlobFieldCount = 1;
    header.WriteTime = -648000.5;
    header.Description = "notes";
    header.Encrypted = 1;
    header.PasswordArea[0] = 0xAA;
    header.PasswordArea[15] = 0xBB;
    header.Language = 0x0409;
    header.SortOrder = 1;
    header.DefinitionMajorVersion = 1;
    header.DefinitionMinorVersion = 2;
    header.Modified = true;
    header.BlobStamp = 77;
    header.EngineVersionStamp = DataHeader::kEngineVersionStamp;

    std::array<std::uint8_t, DataHeader::kSize> image{};
    // The fill exposes bytes the encoder skips: padding left alone would read 0xEE where zero is
    // expected.
    image.fill(0xEE);
    header.EncodeTo(image);
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&image[0]), 0x01020304);
    EXPECT_EQ(GetLittleEndian<std::uint32_t>(&image[4]), 512u);
    EXPECT_EQ(image[8], 4);
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&image[9]), 7);
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&image[13]), 9);
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&image[17]), -3);
    EXPECT_EQ(GetLittleEndian<std::uint16_t>(&image[21]), 676);
    EXPECT_EQ(GetLittleEndian<std::uint16_t>(&image[23]), 6);
    EXPECT_EQ(GetLittleEndian<std::uint16_t>(&image[25]), 1);
    EXPECT_EQ(GetLittleEndianDouble(&image[27]), -648000.5);
    EXPECT_EQ(image[35], 5);
    EXPECT_EQ(std::memcmp(&image[36], "notes", 5), 0);
    // The length byte at 35 is followed by 50 bytes of text, 36 to 85, so a five-letter text
    // leaves 41 to 85 as padding.
    EXPECT_EQ(image[41], 0) << "the rest of the description field is zero";
    EXPECT_EQ(image[85], 0);
    EXPECT_EQ(image[86], 1);
    EXPECT_EQ(image[87], 0xAA);
    EXPECT_EQ(image[102], 0xBB);
    EXPECT_EQ(GetLittleEndian<std::uint16_t>(&image[103]), 0x0409);
    EXPECT_EQ(GetLittleEndian<std::uint16_t>(&image[105]), 1);
    EXPECT_EQ(GetLittleEndian<std::uint16_t>(&image[107]), 1);
    EXPECT_EQ(GetLittleEndian<std::uint16_t>(&image[109]), 2);
    EXPECT_EQ(image[111], 1);
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&image[112]), 77);
    EXPECT_EQ(GetLittleEndian<std::int64_t>(&image[116]), 20800);
    // The stamp ends at 123, and these three bytes complete the 127.
    EXPECT_EQ(image[124] | image[125] | image[126], 0);

    DataHeader decoded;
    ASSERT_TRUE(decoded.DecodeFrom(image));
    EXPECT_FALSE(decoded.Modified) << "a header just read has no changes";
    std::array<std::uint8_t, DataHeader::kSize> again{};
    // Decoding cleared the mark; unless it is set again, byte 111 would differ between the two
    // images.
    decoded.Modified = true;
    decoded.EncodeTo(again);
    EXPECT_EQ(again, image);
}

TEST(DataHeaderImage, RefusesShortInputAndOverlongDescription) {
    std::array<std::uint8_t, DataHeader::kSize> image{};
    DataHeader header;
    EXPECT_FALSE(header.DecodeFrom(std::span<const std::uint8_t>(image).first(126)));
    image[35] = 51;
    EXPECT_FALSE(header.DecodeFrom(image));
    // 50 is the most the text area holds. The text here is zero bytes, so the size of 50 shows
    // that the length byte decides and not a terminator.
    image[35] = 50;
    EXPECT_TRUE(header.DecodeFrom(image));
    EXPECT_EQ(header.Description.size(), 50u);
}

TEST(DataHeaderImage, BlockSizeZeroReadsAsDefault) {
    DataHeader header;
    // With no block size set the effective size is 512; a size that is set is used as it is.
    EXPECT_EQ(header.EffectiveBlobBlockSize(), 512u);
    header.BlobBlockSize = 1024;
    EXPECT_EQ(header.EffectiveBlobBlockSize(), 1024u);
}

TEST(FieldDescriptorImage, EncodesEveryFieldAtItsOffset) {
    FieldDescriptor field = MakeField(4, "Source", kFieldString, 100, 3, true);
    field.Description = "where from";
    field.DeclaredDecimals = 2;
    field.PhysicalSize = 101;
    field.PhysicalDecimals = 2;
    field.Offset = 70;
    field.CaseRule = kCaseUpper;
    field.MinValue = "A";
    field.MaxValue = "ZZ";
    field.DefaultValue = "MMM";
    field.NoStorage = 1;

    std::array<std::uint8_t, FieldDescriptor::kSize> image{};
    image.fill(0xEE);
    field.EncodeTo(image);
    EXPECT_EQ(GetLittleEndian<std::int16_t>(&image[0]), 4);
    EXPECT_EQ(image[2], 6);
    EXPECT_EQ(std::memcmp(&image[3], "Source", 6), 0);
    EXPECT_EQ(image[33], 10);
    EXPECT_EQ(image[84], kFieldString);
    EXPECT_EQ(image[85], 3);
    EXPECT_EQ(image[86], 100);
    EXPECT_EQ(image[87], 2);
    EXPECT_EQ(image[88], 101);
    EXPECT_EQ(image[89], 2);
    EXPECT_EQ(GetLittleEndian<std::uint16_t>(&image[90]), 70);
    EXPECT_EQ(image[92], 1);
    EXPECT_EQ(image[93], kCaseUpper);
    EXPECT_EQ(image[94], 1);
    EXPECT_EQ(image[95], 'A');
    // Minimum, maximum and default each take a length byte and 50 bytes of text, which puts their
    // lengths at 94, 145 and 196 and the storage mark at 247.
    EXPECT_EQ(image[145], 2);
    EXPECT_EQ(image[196], 3);
    EXPECT_EQ(image[247], 1);
    // ASSERT ends the test at the first wrong byte and so avoids up to 520 messages.
    for (std::size_t i = 248; i < image.size(); ++i)
        ASSERT_EQ(image[i], 0) << i;

    FieldDescriptor decoded;
    ASSERT_TRUE(decoded.DecodeFrom(image));
    std::array<std::uint8_t, FieldDescriptor::kSize> again{};
    decoded.EncodeTo(again);
    EXPECT_EQ(again, image);
}

TEST(FieldDescriptorImage, RefusesAnOverlongText) {
    std::array<std::uint8_t, FieldDescriptor::kSize> image{};
    FieldDescriptor field;
    image[2] = 31;
    EXPECT_FALSE(field.DecodeFrom(image)) << "name";
    // The name is brought to its limit of 30 first, so that the next refusal comes from the
    // default text alone.
    image[2] = 30;
    image[196] = 51;
    EXPECT_FALSE(field.DecodeFrom(image)) << "default";
    image[196] = 0;
    EXPECT_TRUE(field.DecodeFrom(image));
    EXPECT_FALSE(field.DecodeFrom(std::span<const std::uint8_t>(image).first(767)));
}

TEST(FieldDescriptorImage, SizesMustSuitTheType) {
    FieldDescriptor field = MakeField(1, "S", kFieldString, 250);
    field.PhysicalSize = 251;
    EXPECT_TRUE(field.HasConsistentSizes());
    field.DeclaredSize = 251;
    // The physical size follows to 252, so the refusal is about a declared length above 250 and
    // not about a mismatch.
    field.PhysicalSize = PhysicalSizeFor(kFieldString, 251);
    EXPECT_FALSE(field.HasConsistentSizes());
    FieldDescriptor number = MakeField(2, "N", kFieldInteger, 0);
    number.PhysicalSize = 2;
    EXPECT_FALSE(number.HasConsistentSizes()) << "an integer needs 4 bytes";
    // The physical size is now right, which leaves the declared 10 as the reason for the refusal.
    number.PhysicalSize = 4;
    number.DeclaredSize = 10;
    EXPECT_FALSE(number.HasConsistentSizes());
}

TEST(RecordHeaderImage, RoundTrips) {
    RecordHeader header{kRecordDeleted, 12, -5};
    std::array<std::uint8_t, RecordHeader::kSize> image{};
    header.EncodeTo(image);
    // One status byte, then link and auto-increment value with the low byte first; -5 is
    // 0xFFFFFFFB, so FB leads.
    EXPECT_EQ(image, (std::array<std::uint8_t, 9>{1, 12, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF}));
    RecordHeader decoded;
    ASSERT_TRUE(decoded.DecodeFrom(image));
    EXPECT_EQ(decoded.Status, kRecordDeleted);
    EXPECT_EQ(decoded.Link, 12);
    EXPECT_EQ(decoded.AutoIncValue, -5);
    EXPECT_FALSE(decoded.DecodeFrom(std::span<const std::uint8_t>(image).first(8)));
}

TEST(BlobSlotImage, RoundTrips) {
    BlobSlot slot{1536, 9};
    std::array<std::uint8_t, BlobSlot::kSize> image{};
    slot.EncodeTo(image);
    // 1536 is 0x0600, which gives 00 06 with the low byte first.
    EXPECT_EQ(image, (std::array<std::uint8_t, 8>{0x00, 0x06, 0, 0, 9, 0, 0, 0}));
    BlobSlot decoded;
    ASSERT_TRUE(decoded.DecodeFrom(image));
    EXPECT_EQ(decoded.FirstBlock, 1536);
    EXPECT_EQ(decoded.Stamp, 9);
    EXPECT_TRUE(decoded.HasStoredValue());
    // A negative first block is a handle for a value still pending, not a position in storage.
    const BlobSlot pending{-3, 0};
    EXPECT_FALSE(pending.HasStoredValue());
    EXPECT_TRUE(pending.IsPendingHandle());
}

}  // namespace
}  // namespace qm::engine
