/*
 * Checks that index keys built from record fields can be compared as plain bytes and still give
 * the order of the values. Most tests fill a zeroed record image, make a KeyDefinition for some of
 * its fields and pass both to BuildKey, then check the bytes or hand them to CompareKeys. A key is
 * a run of parts, each a null flag followed by the value, and a non-unique key ends with the
 * four-byte auto-increment number. The definition must be made for the size of the record it is
 * used on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "engine/byte_order.h"
#include "engine/engine_error_codes.h"
#include "engine/index_key.h"
#include "engine/record_header.h"

namespace qm::engine {
namespace {

using testing::ArticleFields;
using testing::MakeField;
using testing::RaisedCode;
using Bytes = std::vector<std::uint8_t>;

// A record image with one field of each kind the tests key on.
class KeyRecord {
public:
    // The layout gives both the record size and the offsets the setters use, so it has to run
    // first. The image starts as zeros, which leaves each field null.
    explicit KeyRecord(std::vector<FieldDescriptor> fields) : fields_(std::move(fields)) {
        bytes_.resize(static_cast<std::size_t>(LayOutFieldAreas(fields_)));
    }
    const std::vector<FieldDescriptor>& Fields() const { return fields_; }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }
    std::size_t Size() const { return bytes_.size(); }

    void SetAutoInc(std::int32_t value) {
        PutLittleEndian(bytes_.data() + RecordHeader::kAutoIncAt, value);
    }
    void SetStatus(std::uint8_t status) { bytes_[RecordHeader::kStatusAt] = status; }
    // T decides how many bytes are written, so it must match the stored width of the field. The
    // integer cases name T for that reason: a bare -2 would go in as an int, not as a small
    // integer.
    template <typename T>
    void Set(std::size_t field, T value) {
        std::uint8_t* area = bytes_.data() + fields_[field].Offset;
        area[0] = 1;
        if constexpr (std::is_same_v<T, double>) {
            PutLittleEndianDouble(area + 1, value);
        } else {
            PutLittleEndian(area + 1, value);
        }
    }
    // Clears the area first, so a short text keeps no tail of a longer one. Empty text gives the
    // same image as SetNull. The caller must pass at most PhysicalSize bytes.
    void SetText(std::size_t field, const std::string& text) {
        std::uint8_t* area = bytes_.data() + fields_[field].Offset;
        std::memset(area, 0, fields_[field].PhysicalSize + 1u);
        area[0] = text.empty() ? 0 : 1;
        std::memcpy(area + 1, text.data(), text.size());
    }
    void SetNull(std::size_t field) {
        std::memset(bytes_.data() + fields_[field].Offset, 0, fields_[field].PhysicalSize + 1u);
    }

private:
    std::vector<FieldDescriptor> fields_;
    std::vector<std::uint8_t> bytes_;
};

// Takes the fields from the laid-out record, in key order, so that their offsets match the image.
// With unique false the key also gets the auto-increment tail.
KeyDefinition UniqueKeyOn(const KeyRecord& record, std::vector<std::size_t> positions,
                          bool unique = true) {
    std::vector<FieldDescriptor> keyFields;
    for (std::size_t p : positions)
        keyFields.push_back(record.Fields()[p]);
    return MakeKeyDefinition("t.dat", "ix", keyFields, {}, false, false, unique, record.Size());
}

// One row of the encoding table: set fills field 0, and expected is the whole key with its null
// flag. The name becomes part of the test name, so it must be unique and hold just letters, digits
// or underscores.
struct EncodingCase {
    const char* name;
    std::uint8_t type;
    std::function<void(KeyRecord&)> set;
    Bytes expected;
};

class FieldKeyEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(FieldKeyEncoding, IsBigEndianWithSignAdjusted) {
    const EncodingCase& c = GetParam();
    // A string of length 3 makes a five-byte part: flag, three characters and a closing zero. The
    // other types take their size from the type.
    KeyRecord record({MakeField(1, "F", c.type, c.type == kFieldString ? 3 : 0)});
    c.set(record);
    EXPECT_EQ(BuildKey(UniqueKeyOn(record, {0}), record.Bytes()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Types, FieldKeyEncoding,
    ::testing::Values(EncodingCase{"IntegerMinusOne",
                                   kFieldInteger,
                                   [](KeyRecord& r) { r.Set<std::int32_t>(0, -1); },
                                   {1, 0x7F, 0xFF, 0xFF, 0xFF}},
                      EncodingCase{"IntegerZero",
                                   kFieldInteger,
                                   [](KeyRecord& r) { r.Set<std::int32_t>(0, 0); },
                                   {1, 0x80, 0, 0, 0}},
                      EncodingCase{"IntegerOne",
                                   kFieldInteger,
                                   [](KeyRecord& r) { r.Set<std::int32_t>(0, 1); },
                                   {1, 0x80, 0, 0, 1}},
                      EncodingCase{"NullInteger",
                                   kFieldInteger,
                                   [](KeyRecord& r) { r.SetNull(0); },
                                   {0, 0x80, 0, 0, 0}},
                      EncodingCase{"Date",
                                   kFieldDate,
                                   [](KeyRecord& r) { r.Set<std::int32_t>(0, 693594); },
                                   {1, 0x80, 0x0A, 0x95, 0x5A}},
                      EncodingCase{"Time",
                                   kFieldTime,
                                   [](KeyRecord& r) { r.Set<std::int32_t>(0, 1000); },
                                   {1, 0x80, 0, 0x03, 0xE8}},
                      EncodingCase{"SmallIntMinusTwo",
                                   kFieldSmallInt,
                                   [](KeyRecord& r) { r.Set<std::int16_t>(0, -2); },
                                   {1, 0x7F, 0xFE}},
                      EncodingCase{"WordUnchanged",
                                   kFieldWord,
                                   [](KeyRecord& r) { r.Set<std::uint16_t>(0, 0x8001); },
                                   {1, 0x80, 0x01}},
                      EncodingCase{"BooleanUnchanged",
                                   kFieldBoolean,
                                   [](KeyRecord& r) { r.Set<std::uint16_t>(0, 1); },
                                   {1, 0x00, 0x01}},
                      EncodingCase{"BcdMinusOne",
                                   kFieldBcd,
                                   [](KeyRecord& r) { r.Set<std::int64_t>(0, -1); },
                                   {1, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                      EncodingCase{"FloatOne",
                                   kFieldFloat,
                                   [](KeyRecord& r) { r.Set(0, 1.0); },
                                   {1, 0xBF, 0xF0, 0, 0, 0, 0, 0, 0}},
                      EncodingCase{"FloatMinusOne",
                                   kFieldFloat,
                                   [](KeyRecord& r) { r.Set(0, -1.0); },
                                   {1, 0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                      EncodingCase{"FloatMinusZeroKeysAsZero",
                                   kFieldFloat,
                                   [](KeyRecord& r) { r.Set(0, -0.0); },
                                   {1, 0x80, 0, 0, 0, 0, 0, 0, 0}},
                      EncodingCase{"Timestamp",
                                   kFieldTimestamp,
                                   [](KeyRecord& r) { r.Set(0, 2.0); },
                                   {1, 0xC0, 0, 0, 0, 0, 0, 0, 0}},
                      EncodingCase{"StringThenZeros",
                                   kFieldString,
                                   [](KeyRecord& r) { r.SetText(0, "ab"); },
                                   {1, 'a', 'b', 0, 0}},
                      EncodingCase{"RawBytesAsStored",
                                   kFieldRaw4,
                                   [](KeyRecord& r) { r.Set<std::uint32_t>(0, 0x04030201u); },
                                   {1, 1, 2, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys built from each value in turn must come out in strictly ascending
// order (equal neighbours where `equalAfter` marks them).
template <typename T>
std::vector<Bytes> KeysOf(std::uint8_t type, const std::vector<T>& values) {
    // One record serves all values, because Set overwrites the whole value and BuildKey returns a
    // separate vector. No length is passed, so the helper suits fixed-size types.
    KeyRecord record({MakeField(1, "F", type)});
    const KeyDefinition key = UniqueKeyOn(record, {0});
    std::vector<Bytes> keys;
    for (const T& v : values) {
        record.Set(0, v);
        keys.push_back(BuildKey(key, record.Bytes()));
    }
    return keys;
}

// Compares each pair of neighbours both ways, so a CompareKeys that returned -1 for any input
// would fail. Fewer than two keys pass unchecked.
void ExpectAscending(const std::vector<Bytes>& keys) {
    for (std::size_t i = 1; i < keys.size(); ++i) {
        EXPECT_EQ(CompareKeys(keys[i - 1], keys[i], keys[i].size(), false), -1) << "at " << i;
        EXPECT_EQ(CompareKeys(keys[i], keys[i - 1], keys[i].size(), false), 1) << "at " << i;
    }
}

// The values sit where a wrong encoding would show: around zero, at the ends of a range, and at
// 255 and 256, which low-byte-first order would swap (FF 00 against 00 01).
TEST(KeyOrder, NumbersSortByValue) {
    ExpectAscending(
        KeysOf<std::int32_t>(kFieldInteger, {INT32_MIN, -70000, -1, 0, 1, 255, 256, INT32_MAX}));
    ExpectAscending(KeysOf<std::int16_t>(kFieldSmallInt, {-32768, -300, -1, 0, 1, 300, 32767}));
    ExpectAscending(KeysOf<std::uint16_t>(kFieldWord, {0, 1, 255, 256, 65535}));
    ExpectAscending(KeysOf<std::int64_t>(kFieldBcd, {INT64_MIN, -10000, -1, 0, 1, INT64_MAX}));
    ExpectAscending(KeysOf<double>(
        kFieldFloat, {-1e300, -2.5, -1.0, -1e-300, 0.0, 1e-300, 0.5, 1.0, 2.5, 1e300}));
}

TEST(KeyOrder, MinusZeroEqualsZero) {
    // The stored zeros differ in their sign bit, so equal keys mean that it is dropped before
    // encoding.
    const auto keys = KeysOf<double>(kFieldFloat, {-0.0, 0.0});
    EXPECT_EQ(CompareKeys(keys[0], keys[1], keys[0].size(), false), 0);
}

TEST(KeyOrder, NullAndEmptyStringsSortBeforeAnyText) {
    KeyRecord record({MakeField(1, "S", kFieldString, 5)});
    const KeyDefinition key = UniqueKeyOn(record, {0});
    record.SetNull(0);
    const Bytes null = BuildKey(key, record.Bytes());
    record.SetText(0, "");
    const Bytes empty = BuildKey(key, record.Bytes());
    record.SetText(0, std::string(1, '\x01'));
    const Bytes lowest = BuildKey(key, record.Bytes());
    // Null and empty text cannot be told apart in a key. The text of one 0x01 byte sorts after
    // them on the flag, 1 against 0, before its character counts.
    EXPECT_EQ(null, empty);
    EXPECT_EQ(CompareKeys(null, lowest, null.size(), false), -1);
}

TEST(KeyOrder, ByteOrderPutsLowerCaseAfterUpperCase) {
    KeyRecord record({MakeField(1, "S", kFieldString, 5)});
    const KeyDefinition key = UniqueKeyOn(record, {0});
    std::vector<Bytes> keys;
    // Zero padding puts a prefix first: after 'A' one key has 0 and the other 'B'. 'Z' is 0x5A and
    // 'a' is 0x61, so the cases do not mix.
    for (const char* text : {"A", "AB", "Z", "a", "ab", "z"}) {
        record.SetText(0, text);
        keys.push_back(BuildKey(key, record.Bytes()));
    }
    ExpectAscending(keys);
}

TEST(KeyOrder, CaseInsensitiveKeysAreUpperCased) {
    KeyRecord record({MakeField(1, "S", kFieldString, 5)});
    const KeyDefinition key = MakeKeyDefinition("t.dat", "ix", {record.Fields()[0]}, {}, false,
                                                true, true, record.Size());
    // The hex escape ends at z, so the text is three bytes. Folding reaches beyond ASCII: E9
    // becomes C9, as in Latin-1.
    record.SetText(0, "M\xE9z");
    EXPECT_EQ(BuildKey(key, record.Bytes()), (Bytes{1, 'M', 0xC9, 'Z', 0, 0, 0}));
}

// The tail is encoded like other signed integers, so -1 (7F FF FF FF) comes before 2 (80 00 00 02)
// and 300 (80 00 01 2C). Comparing the first five bytes leaves the tail out.
TEST(KeyOrder, EqualValuesInANonUniqueIndexFollowAutoIncrement) {
    KeyRecord record({MakeField(1, "S", kFieldString, 3)});
    const KeyDefinition key = UniqueKeyOn(record, {0}, false);
    ASSERT_EQ(key.KeyLength, 5u + 4u);
    record.SetText(0, "x");
    record.SetAutoInc(-1);
    const Bytes first = BuildKey(key, record.Bytes());
    record.SetAutoInc(2);
    const Bytes second = BuildKey(key, record.Bytes());
    record.SetAutoInc(300);
    const Bytes third = BuildKey(key, record.Bytes());
    EXPECT_EQ(Bytes(second.begin() + 5, second.end()), (Bytes{0x80, 0, 0, 2}));
    ExpectAscending({first, second, third});
    EXPECT_EQ(CompareKeys(first, third, 5, false), 0) << "equal over the field parts";
}

TEST(KeyOrder, AutoIncrementFieldIsNeverNull) {
    KeyRecord record({MakeField(1, "ID", kFieldInteger, 0, kAutoIncSubtype)});
    // The field's own area stays zero, flag included, yet the key has flag 1 and value 7: for this
    // subtype BuildKey goes by the number in the record header.
    record.SetAutoInc(7);
    EXPECT_EQ(BuildKey(UniqueKeyOn(record, {0}), record.Bytes()), (Bytes{1, 0x80, 0, 0, 7}));
}

TEST(KeyOrder, DescendingIndexInvertsTheComparisonNotTheBytes) {
    KeyRecord record({MakeField(1, "N", kFieldInteger)});
    // With the whole index descending, the per-field flag 1 leaves the bytes alone. The last
    // argument of CompareKeys turns the order instead, so callers must pass the direction of the
    // index there.
    const KeyDefinition key = MakeKeyDefinition("t.dat", "ix", {record.Fields()[0]}, {1}, true,
                                                false, true, record.Size());
    record.Set<std::int32_t>(0, 1);
    const Bytes one = BuildKey(key, record.Bytes());
    record.Set<std::int32_t>(0, 2);
    const Bytes two = BuildKey(key, record.Bytes());
    EXPECT_EQ(one, (Bytes{1, 0x80, 0, 0, 1}));
    EXPECT_EQ(CompareKeys(one, two, one.size(), true), 1);
    EXPECT_EQ(CompareKeys(two, one, one.size(), true), -1);
}

TEST(KeyOrder, PerFieldDescendingComplementsThatPart) {
    KeyRecord record({MakeField(1, "N", kFieldSmallInt), MakeField(2, "S", kFieldString, 2)});
    const KeyDefinition key = MakeKeyDefinition("t.dat", "ix", record.Fields(), {1, 1}, false,
                                                false, true, record.Size());
    record.Set<std::int16_t>(0, 1);
    record.SetText(1, "a");
    // The number part 01 80 01 becomes FE 7F FE. The text part 01 'a' 00 00 becomes FE, ~'a', FF
    // and an unchanged 00, so flags are complemented but the closing byte of a string is not.
    EXPECT_EQ(BuildKey(key, record.Bytes()),
              (Bytes{0xFE, 0x7F, 0xFE, 0xFE, static_cast<std::uint8_t>(~'a'), 0xFF, 0x00}))
        << "a string part keeps its last byte";
}

TEST(KeyLength, FollowsTheFieldSizes) {
    const auto fields = ArticleFields();
    // One flag byte and four value bytes, with no tail because the key is unique. The 410 below is
    // 406 for three fields plus 4 for the tail.
    EXPECT_EQ(CheckedKeyLength({fields.begin(), 1}, true, "", "data.dat"), 5u);
    const std::vector<FieldDescriptor> secondary = {fields[1], fields[3], fields[5]};
    EXPECT_EQ(CheckedKeyLength(secondary, false, "index", "data.dat"), 410u);
}

TEST(KeyLength, RefusesBlobsAndBadSizes) {
    const auto fields = ArticleFields();
    EXPECT_EQ(RaisedCode([&] {
                  CheckedKeyLength({&fields[2], 1}, true, "ix", "data.dat");
              }),
              kInvalidIndexFieldType);
    EXPECT_EQ(RaisedCode([&] { CheckedKeyLength({}, true, "ix", "data.dat"); }), kInvalidKeySize);
    // Each 250-character part takes 252 bytes with flag and closing zero, so two make 504. Length
    // 18 adds 20 and the resulting 524 is accepted; 19 gives 525 and is refused. The layout runs
    // again after each change so that stored sizes follow the declared ones.
    std::vector<FieldDescriptor> wide(2, MakeField(1, "S", kFieldString, 250));
    LayOutFieldAreas(wide);
    wide.push_back(MakeField(3, "T", kFieldString, 18));
    LayOutFieldAreas(wide);
    EXPECT_EQ(CheckedKeyLength(wide, false, "ix", "data.dat"), 524u + 4u);
    wide.back().DeclaredSize = 19;
    LayOutFieldAreas(wide);
    EXPECT_EQ(RaisedCode([&] { CheckedKeyLength(wide, false, "ix", "data.dat"); }),
              kInvalidKeySize);
}

TEST(KeyLength, FieldsOutsideTheRecordAreCorrupt) {
    auto fields = ArticleFields();
    EXPECT_EQ(RaisedCode([&] {
                  MakeKeyDefinition("data.dat", "ix", {fields[5]}, {}, false, false, true, 600);
              }),
              kHeaderCorrupt);
    // The record has its full 676 bytes here, so the altered stored size is enough by itself to
    // make the definition corrupt.
    fields[1].PhysicalSize = 200;
    EXPECT_EQ(RaisedCode([&] {
                  MakeKeyDefinition("data.dat", "ix", {fields[1]}, {}, false, false, true, 676);
              }),
              kHeaderCorrupt);
}

TEST(KeyBuild, RefusesShortBuffers) {
    const auto fields = ArticleFields();
    const KeyDefinition key =
        MakeKeyDefinition("data.dat", "ix", {fields[5]}, {}, false, false, true, 676);
    // One byte short is enough for a refusal. The second call passes a full record, so the failure
    // can come just from the key buffer.
    const Bytes shortRecord(675);
    EXPECT_EQ(RaisedCode([&] { BuildKey(key, shortRecord); }), kDataCorrupt);
    const Bytes record(676);
    Bytes shortKey(key.KeyLength - 1);
    EXPECT_EQ(RaisedCode([&] { BuildKey(key, record, shortKey); }), kDataCorrupt);
}

// The key is the status byte and then the sign-adjusted number, five bytes in all. Status comes
// first, so active record 9 sorts before deleted record 1.
TEST(RecordStateKey, OrdersActiveBeforeDeletedThenByAutoIncrement) {
    KeyRecord record({MakeField(1, "S", kFieldString, 3)});
    record.SetAutoInc(9);
    const auto activeNine = BuildRecordStateKey(record.Bytes());
    EXPECT_EQ(Bytes(activeNine.begin(), activeNine.end()), (Bytes{0, 0x80, 0, 0, 9}));
    record.SetAutoInc(1);
    record.SetStatus(kRecordDeleted);
    const auto deletedOne = BuildRecordStateKey(record.Bytes());
    EXPECT_EQ(CompareKeys(activeNine, deletedOne, kRecordStateKeyLength, false), -1);
    EXPECT_EQ(RaisedCode([] { BuildRecordStateKey(Bytes(8)); }), kDataCorrupt);
}

// The master-detail range of the articles table on one category.
class ArticleCategoryRange : public ::testing::Test {
protected:
    // Members are built in declaration order and key_ is made from fields_, so fields_ must stay
    // declared first. The 676 in the definition and the image size must agree.
    ArticleCategoryRange()
        : fields_(ArticleFields()),
          key_(MakeKeyDefinition("data.dat", "index", {fields_[1], fields_[3], fields_[5]}, {},
                                 false, false, false, 676)),
          record_(676) {}

    Bytes KeyFor(const std::string& category, const std::string& source, const std::string& title,
                 std::int32_t autoInc) {
        // PutText does not clear behind a short text, so bytes of the previous key's values would
        // remain without this.
        std::fill(record_.begin(), record_.end(), 0);
        PutLittleEndian(record_.data() + RecordHeader::kAutoIncAt, autoInc);
        PutText(fields_[1], category);
        PutText(fields_[3], source);
        PutText(fields_[5], title);
        return BuildKey(key_, record_);
    }

    void PutText(const FieldDescriptor& field, const std::string& text) {
        record_[field.Offset] = text.empty() ? 0 : 1;
        std::memcpy(record_.data() + field.Offset + 1, text.data(), text.size());
    }

    // Both ends belong to the range, and the auto-increment tail takes part in the comparison.
    bool InRange(const Bytes& key, const Bytes& low, const Bytes& high) {
        return CompareKeys(key, low, key.size(), false) >= 0 &&
               CompareKeys(key, high, key.size(), false) <= 0;
    }

    std::vector<FieldDescriptor> fields_;
    KeyDefinition key_;
    Bytes record_;
};

TEST_F(ArticleCategoryRange, PadsAfterTheLeadingField) {
    ASSERT_EQ(key_.KeyLength, 410u);
    const std::size_t from = LeadingPartsLength(key_, 1);
    ASSERT_EQ(from, 52u);
    Bytes low = KeyFor("News", "ignored", "ignored", 5);
    Bytes high = low;
    // Padding overwrites everything from byte 52, so the "ignored" texts and the number 5 leave no
    // trace in either bound.
    PadKeyLow(low, from);
    PadKeyHigh(high, from);
    EXPECT_EQ(low[0], 1);
    EXPECT_EQ(std::memcmp(&low[1], "News", 4), 0);
    EXPECT_TRUE(std::all_of(low.begin() + 5, low.end(), [](auto b) { return b == 0; }));
    EXPECT_TRUE(std::equal(low.begin(), low.begin() + 52, high.begin()));
    EXPECT_TRUE(std::all_of(high.begin() + 52, high.end(), [](auto b) { return b == 0xFF; }));

    EXPECT_TRUE(InRange(KeyFor("News", "", "", 1), low, high)) << "later fields null";
    // The source part starts with flag 1 against FF in the high key at byte 52, so the comparison
    // ends there and no later text can exceed the bound.
    EXPECT_TRUE(InRange(KeyFor("News", "\xFF\xFF", "\xFF", INT32_MAX), low, high));
    // 'Newt' passes the high key at byte 4, 't' against 's'. 'New' has a zero there and falls
    // below the low key, and an empty category loses on its flag.
    EXPECT_FALSE(InRange(KeyFor("Newt", "", "", 1), low, high));
    EXPECT_FALSE(InRange(KeyFor("New", "zzz", "zzz", 1), low, high));
    EXPECT_FALSE(InRange(KeyFor("", "", "", 1), low, high));
}

TEST_F(ArticleCategoryRange, NamingEveryFieldPadsOnlyTheTail) {
    Bytes low = KeyFor("News", "Paper", "Front", 5);
    Bytes high = low;
    // The first 406 bytes are kept and just the four-byte number is padded, so equal values match
    // under any number. 'Front page' has a space where the high key has a zero, so it lies above.
    PadKeyLow(low, LeadingPartsLength(key_, 3));
    PadKeyHigh(high, LeadingPartsLength(key_, 3));
    EXPECT_EQ(LeadingPartsLength(key_, 3), 406u);
    EXPECT_TRUE(InRange(KeyFor("News", "Paper", "Front", 1), low, high));
    EXPECT_TRUE(InRange(KeyFor("News", "Paper", "Front", 99), low, high));
    EXPECT_FALSE(InRange(KeyFor("News", "Paper", "Front page", 1), low, high));
}

TEST(WholeKeys, LowestAndHighestBoundEverything) {
    EXPECT_EQ(LowestKey(3), (Bytes{0, 0, 0}));
    EXPECT_EQ(HighestKey(2), (Bytes{0xFF, 0xFF}));
    // The start offset 5 lies past a three-byte key, so padding must compare it with the size
    // before it writes.
    Bytes key{1, 2, 3};
    PadKeyHigh(key, 5);
    EXPECT_EQ(key, (Bytes{1, 2, 3})) << "padding past the end changes nothing";
}

// Id 0 stands for the plain byte order tested above; a non-zero id is turned down.
TEST(Language, OnlyByteOrderIsSupported) {
    EXPECT_TRUE(LanguageSupported(0));
    EXPECT_FALSE(LanguageSupported(0x0409));
}

}  // namespace
}  // namespace qm::engine
