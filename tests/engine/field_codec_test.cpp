/*
 * Checks how field values are laid out in a record's bytes and read back. Most tests build a
 * record with a single field, write through the codec, and compare both the raw area and the value
 * returned. An area is a presence byte followed by the value in little-endian order, and null is
 * kept apart from values such as false. Auto-increment numbers, blobs and fields without storage
 * depart from this and have tests of their own. The article layout serves where real offsets
 * matter, and mismatched types, sizes or short records must raise an error code.
 */
#include "engine/field_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_test_support.h"
#include "engine/byte_order.h"
#include "engine/engine_error_codes.h"
#include "engine/record_header.h"

namespace qm::engine {
namespace {

using testing::ArticleFields;
using testing::MakeField;
using testing::RaisedCode;
using Bytes = std::vector<std::uint8_t>;

// A record with one field of the type under test.
class OneFieldRecord {
public:
    explicit OneFieldRecord(FieldDescriptor field) : field_(field) {
        std::vector<FieldDescriptor> fields = {field_};
        // LayOutFieldAreas returns the record size. The 0xEE filling makes a byte that the codec
        // forgot to write show up in a comparison, where a zero would go unnoticed.
        bytes_.resize(static_cast<std::size_t>(LayOutFieldAreas(fields)), 0xEE);
        // The layout was set on the copy in the list, so the field is taken back with its offset
        // and physical size.
        field_ = fields[0];
    }
    const FieldDescriptor& Field() const { return field_; }
    // Inside the class this name hides the Bytes alias, which is why Area spells out its return
    // type in full.
    std::span<std::uint8_t> Bytes() { return bytes_; }
    // Presence byte and value as stored.
    qm::engine::Bytes Area() const { return {bytes_.begin() + field_.Offset, bytes_.end()}; }

private:
    FieldDescriptor field_;
    std::vector<std::uint8_t> bytes_;
};

FieldDescriptor BcdField(std::uint8_t decimals) {
    FieldDescriptor field = MakeField(1, "C", kFieldBcd);
    // Values are whole numbers of ten-thousandths, so 12345 stands for 1.2345 and two declared
    // decimals keep 1.23.
    field.DeclaredDecimals = decimals;
    return field;
}

struct RoundTripCase {
    const char* name;
    FieldDescriptor field;
    // The alternative held matters as well as the number, since values of different types don't
    // compare equal. A Word of 0x8001 must come back unsigned.
    FieldValue value;
    Bytes stored;  // presence byte and value bytes
};

class FieldValueRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(FieldValueRoundTrip, StoresLittleEndianBehindAPresenceByte) {
    OneFieldRecord record(GetParam().field);
    WriteFieldValue(record.Field(), record.Bytes(), GetParam().value);
    // Compares the stored bytes as well as the value, because a write and a read that share the
    // same mistake would still agree with each other.
    EXPECT_EQ(record.Area(), GetParam().stored);
    EXPECT_FALSE(IsFieldNull(record.Field(), record.Bytes()));
    EXPECT_EQ(ReadFieldValue(record.Field(), record.Bytes()), GetParam().value);
}

// Strings reserve a terminator, so size 3 takes four value bytes, while a Bytes field of size 3
// takes three. Booleans take two bytes. The date 693594 is 0x0A955A and is stored as 5A 95 0A 00.
// The BCD case declares four decimals, so nothing is rounded.
INSTANTIATE_TEST_SUITE_P(
    Types, FieldValueRoundTrip,
    ::testing::Values(
        RoundTripCase{
            "String", MakeField(1, "F", kFieldString, 3), std::string("ab"), {1, 'a', 'b', 0, 0}},
        RoundTripCase{"Date",
                      MakeField(1, "F", kFieldDate),
                      std::int32_t{693594},
                      {1, 0x5A, 0x95, 0x0A, 0x00}},
        RoundTripCase{"Boolean", MakeField(1, "F", kFieldBoolean), true, {1, 1, 0}},
        RoundTripCase{
            "SmallInt", MakeField(1, "F", kFieldSmallInt), std::int16_t{-2}, {1, 0xFE, 0xFF}},
        RoundTripCase{"Integer",
                      MakeField(1, "F", kFieldInteger),
                      std::int32_t{-1},
                      {1, 0xFF, 0xFF, 0xFF, 0xFF}},
        RoundTripCase{
            "Float", MakeField(1, "F", kFieldFloat), 1.0, {1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        RoundTripCase{"Bcd", BcdField(4), std::int64_t{12345}, {1, 0x39, 0x30, 0, 0, 0, 0, 0, 0}},
        RoundTripCase{"Bytes", MakeField(1, "F", kFieldBytes, 3), Bytes{1, 0, 2}, {1, 1, 0, 2}},
        RoundTripCase{
            "Time", MakeField(1, "F", kFieldTime), std::int32_t{1000}, {1, 0xE8, 0x03, 0, 0}},
        RoundTripCase{
            "Timestamp", MakeField(1, "F", kFieldTimestamp), 2.0, {1, 0, 0, 0, 0, 0, 0, 0, 0x40}},
        RoundTripCase{
            "Word", MakeField(1, "F", kFieldWord), std::uint16_t{0x8001}, {1, 0x01, 0x80}},
        RoundTripCase{"Raw10",
                      MakeField(1, "F", kFieldRaw10),
                      Bytes(10, 7),
                      {1, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

struct StringCase {
    const char* name;
    std::uint8_t caseRule;
    std::string given;
    std::optional<std::string> stored;  // nothing: null
};

class StringStorage : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringStorage, FollowsTheStorageRules) {
    FieldDescriptor field = MakeField(1, "S", kFieldString, 5);
    field.CaseRule = GetParam().caseRule;
    OneFieldRecord record(field);
    WriteFieldValue(record.Field(), record.Bytes(), GetParam().given);
    const auto read = ReadFieldValue(record.Field(), record.Bytes());
    if (GetParam().stored) {
        // Guards the dereference on the next line.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(std::get<std::string>(*read), *GetParam().stored);
    } else {
        EXPECT_FALSE(read.has_value());
        // Five characters, the terminator and the presence byte make 7 bytes, all of which must
        // replace the 0xEE filling.
        EXPECT_EQ(record.Area(), Bytes(7, 0)) << "null is all zero";
    }
}

// Trailing spaces go before the cut to five characters, and the result isn't trimmed again: "abcd
// efgh " becomes "abcd efgh" and then "abcd ". The zero byte case passes its length, as the
// literal would otherwise end at the zero. The case rules also reach letters beyond ASCII, turning
// E9 into C9 and back.
INSTANTIATE_TEST_SUITE_P(
    Strings, StringStorage,
    ::testing::Values(StringCase{"TrailingSpacesGo", kCaseKeep, "ab  ", "ab"},
                      StringCase{"LeadingSpacesStay", kCaseKeep, "  ab", "  ab"},
                      StringCase{"EmptyIsNull", kCaseKeep, "", std::nullopt},
                      StringCase{"SpacesOnlyIsNull", kCaseKeep, "    ", std::nullopt},
                      StringCase{"CutToSize", kCaseKeep, "abcdefgh", "abcde"},
                      StringCase{"CutAfterTrimmingMayEndInSpace", kCaseKeep, "abcd efgh ", "abcd "},
                      StringCase{"CutAtZeroByte", kCaseKeep, std::string("ab\0cd", 5), "ab"},
                      StringCase{"Upper", kCaseUpper, "M\xE9z ", "M\xC9Z"},
                      StringCase{"Lower", kCaseLower, "M\xC9Z", "m\xE9z"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldStorage, ArticleCategoryKeepsFiftyCharacters) {
    const auto fields = ArticleFields();
    Bytes record(676, 0);
    WriteFieldValue(fields[1], record, std::string(51, 'x'));
    EXPECT_EQ(std::get<std::string>(*ReadFieldValue(fields[1], record)), std::string(50, 'x'));
    // The presence byte is at 9 and the characters fill 10 to 59, so byte 60 must be the
    // terminator. A 51st character would land on it.
    EXPECT_EQ(record[9 + 51], 0) << "the terminator follows";
}

TEST(FieldStorage, AutoIncrementLivesInTheRecordHeader) {
    const auto fields = ArticleFields();
    Bytes record(676, 0);
    EXPECT_FALSE(IsFieldNull(fields[0], record)) << "never null";
    WriteFieldValue(fields[0], record, std::int32_t{42});
    // The number goes to its fixed place in the record header, not to an area among the other
    // fields.
    EXPECT_EQ(GetLittleEndian<std::int32_t>(&record[RecordHeader::kAutoIncAt]), 42);
    EXPECT_EQ(record[4], 0) << "no presence byte";
    // Clearing has no effect here, as there is no presence byte to reset; the number stays 42.
    ClearFieldValue(fields[0], record);
    EXPECT_EQ(std::get<std::int32_t>(*ReadFieldValue(fields[0], record)), 42);
}

TEST(FieldStorage, BooleansAreZeroOrOne) {
    OneFieldRecord record(MakeField(1, "B", kFieldBoolean));
    auto area = record.Bytes().subspan(record.Field().Offset);
    area[0] = 1;
    // Puts 7 in directly, because the codec itself writes just 0 or 1. Any value other than zero
    // has to read as true.
    PutLittleEndian<std::uint16_t>(&area[1], 7);
    EXPECT_EQ(std::get<bool>(*ReadFieldValue(record.Field(), record.Bytes())), true);
    WriteFieldValue(record.Field(), record.Bytes(), false);
    EXPECT_EQ(record.Area(), (Bytes{1, 0, 0})) << "false is a value, not null";
}

// With two declared decimals the last two digits are rounded off, and halves go away from zero:
// 12345 has 45 left over and drops to 12300, while -12350 goes to -12400.
TEST(FieldStorage, BcdRoundsToTheDeclaredDecimals) {
    OneFieldRecord record(BcdField(2));
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {12345, 12300}, {12350, 12400}, {-12350, -12400}, {-12349, -12300}, {99, 100}};
    for (const auto& [given, stored] : cases) {
        WriteFieldValue(record.Field(), record.Bytes(), given);
        EXPECT_EQ(std::get<std::int64_t>(*ReadFieldValue(record.Field(), record.Bytes())), stored)
            << given;
    }
    // The largest value ends in 07, so it rounds down to a multiple of 100. Adding 50 before
    // dividing would overflow.
    WriteFieldValue(record.Field(), record.Bytes(), INT64_MAX);
    EXPECT_EQ(std::get<std::int64_t>(*ReadFieldValue(record.Field(), record.Bytes())),
              INT64_MAX / 100 * 100)
        << "no overflow at the end of the range";
}

TEST(FieldStorage, ShortBytesArePaddedWithZeros) {
    OneFieldRecord record(MakeField(1, "B", kFieldBytes, 4));
    WriteFieldValue(record.Field(), record.Bytes(), Bytes{9});
    // The record was filled with 0xEE, so the zeros after the 9 were really written.
    EXPECT_EQ(record.Area(), (Bytes{1, 9, 0, 0, 0}));
}

TEST(FieldStorage, NullZeroesTheAreaButABlobKeepsItsStamp) {
    OneFieldRecord number(MakeField(1, "N", kFieldInteger));
    WriteFieldValue(number.Field(), number.Bytes(), std::int32_t{5});
    ClearFieldValue(number.Field(), number.Bytes());
    // The presence byte and the four value bytes are all cleared, so no trace of the 5 remains.
    EXPECT_EQ(number.Area(), Bytes(5, 0));
    EXPECT_TRUE(IsFieldNull(number.Field(), number.Bytes()));
    EXPECT_FALSE(ReadFieldValue(number.Field(), number.Bytes()).has_value());

    OneFieldRecord blob(MakeField(1, "B", kFieldBlob));
    WriteBlobSlot(blob.Field(), blob.Bytes(), BlobSlot{1024, 3}, 0);
    // After the presence byte come the slot's position, 1024 as 00 04 00 00, and then its stamp,
    // 3, in four bytes.
    EXPECT_EQ(blob.Area(), (Bytes{1, 0, 4, 0, 0, 3, 0, 0, 0}));
    ClearFieldValue(blob.Field(), blob.Bytes());
    // Clearing resets the presence byte and the position but must leave the stamp, which the next
    // line reads back from the null field.
    EXPECT_EQ(blob.Area(), (Bytes{0, 0, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(ReadBlobSlot(blob.Field(), blob.Bytes()).Stamp, 3);
}

TEST(FieldStorage, BlobPresenceFollowsTheValue) {
    OneFieldRecord blob(MakeField(1, "B", kFieldBlob));
    const auto present = [&] { return !IsFieldNull(blob.Field(), blob.Bytes()); };
    // Position 0 means no value and -1 a value still pending. The last argument is the pending
    // length, which decides presence only for -1: length 0 is absent and 10 is present. A stored
    // position such as 512 counts as present even with length 0.
    WriteBlobSlot(blob.Field(), blob.Bytes(), BlobSlot{0, 4}, 0);
    EXPECT_FALSE(present());
    WriteBlobSlot(blob.Field(), blob.Bytes(), BlobSlot{-1, 4}, 0);
    EXPECT_FALSE(present()) << "an empty pending value";
    WriteBlobSlot(blob.Field(), blob.Bytes(), BlobSlot{-1, 4}, 10);
    EXPECT_TRUE(present());
    WriteBlobSlot(blob.Field(), blob.Bytes(), BlobSlot{512, 4}, 0);
    EXPECT_TRUE(present());
}

TEST(FieldStorage, MismatchesAndDamageAreRefused) {
    OneFieldRecord number(MakeField(1, "N", kFieldInteger));
    // A double isn't converted to fit an integer field; the write is refused.
    EXPECT_EQ(RaisedCode([&] { WriteFieldValue(number.Field(), number.Bytes(), 1.5); }),
              kInvalidField);
    EXPECT_EQ(RaisedCode([&] { ReadBlobSlot(number.Field(), number.Bytes()); }), kInvalidField);
    OneFieldRecord blob(MakeField(1, "B", kFieldBlob));
    // Blob fields are written through WriteBlobSlot, not as plain values.
    EXPECT_EQ(RaisedCode([&] { WriteFieldValue(blob.Field(), blob.Bytes(), std::int32_t{1}); }),
              kInvalidField);

    const auto fields = ArticleFields();
    Bytes shortRecord(600, 0);
    // Title covers bytes 424 to 675, so a record of 600 bytes cuts it short. Reading and writing
    // must both notice this before touching the bytes.
    EXPECT_EQ(RaisedCode([&] { ReadFieldValue(fields[5], shortRecord); }), kDataCorrupt);
    EXPECT_EQ(RaisedCode([&] { WriteFieldValue(fields[5], shortRecord, std::string("x")); }),
              kDataCorrupt);
    FieldDescriptor wrongSize = fields[1];
    // Category needs 51 bytes for 50 characters and the terminator. Even the null test checks this
    // size before trusting the descriptor.
    wrongSize.PhysicalSize = 2;
    Bytes record(676, 0);
    EXPECT_EQ(RaisedCode([&] { IsFieldNull(wrongSize, record); }), kDataCorrupt);
    // Eight bytes are too few even for the number in the record header.
    EXPECT_EQ(RaisedCode([&] { ReadFieldValue(fields[0], Bytes(8)); }), kDataCorrupt);
}

TEST(FieldStorage, FieldsWithoutStorageAreAlwaysNull) {
    FieldDescriptor field = MakeField(1, "N", kFieldInteger);
    field.NoStorage = 1;
    // Nine bytes leave no room for a field area. The write is ignored without an error, and the
    // record stays all zero.
    Bytes record(9, 0);
    WriteFieldValue(field, record, std::int32_t{3});
    EXPECT_EQ(record, Bytes(9, 0));
    EXPECT_TRUE(IsFieldNull(field, record));
}

}  // namespace
}  // namespace qm::engine
