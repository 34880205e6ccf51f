/*
 * Checks, without any table or cursor, how default texts become field values in a new record and
 * which check a finished record fails. Both work on a LaidOutRecord, a field list with a matching
 * byte buffer, and both are handed the fixed moment kMoment, so that keywords such as DATE give
 * the same result on any day. The default tests apply the texts and read the fields back; the
 * check tests start from a record that passes and disturb one or two fields.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "engine/database_error.h"
#include "engine/default_values.h"
#include "engine/engine_error_codes.h"
#include "engine/field_codec.h"
#include "engine/field_text.h"
#include "engine/record_checks.h"

namespace qm::engine {
namespace {

using testing::MakeField;

// 2024-03-05 at 13:45:30.250.
const TLocalMoment kMoment{*DayNumberOf(2024, 3, 5), ((13 * 60 + 45) * 60 + 30) * 1000 + 250};

// Keeps the field descriptors and the record bytes together, since a descriptor can only be read
// against a buffer of its own layout.
struct LaidOutRecord {
    explicit LaidOutRecord(std::vector<FieldDescriptor> laidOut) : fields(std::move(laidOut)) {
        // The layout step comes before any read or write of a field, and its result sizes the
        // buffer. The bytes start as zeros, in which fields not yet written read as null.
        bytes.assign(static_cast<std::size_t>(LayOutFieldAreas(fields)), 0);
    }
    // Takes the index in `fields`, counted from 0, not the field number, which starts at 1 in
    // these tests.
    std::optional<FieldValue> Value(std::size_t position) const {
        return ReadFieldValue(fields[position], bytes);
    }
    std::vector<FieldDescriptor> fields;
    std::vector<std::uint8_t> bytes;
};

// The declared decimals decide where a default is rounded, as the two currency cases show.
FieldDescriptor CurrencyField(std::uint8_t decimals) {
    FieldDescriptor field = MakeField(2, "C", kFieldBcd);
    field.DeclaredDecimals = decimals;
    return field;
}

FieldDescriptor WithDefault(FieldDescriptor field, std::string text) {
    field.DefaultValue = std::move(text);
    return field;
}

struct DefaultCase {
    const char* name;
    FieldDescriptor field;
    FieldValue expected;
};

// The field under test stands second, at index 1, behind an auto-increment field that has no
// default text.
class DefaultValue : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultValue, IsStoredInTheNewRecord) {
    LaidOutRecord record({MakeField(1, "ID", kFieldInteger, 0, kAutoIncSubtype), GetParam().field});
    ApplyDefaultValues(record.fields, record.bytes, kMoment);
    // Stops here if the field is still null, because the next line dereferences the value.
    ASSERT_TRUE(record.Value(1).has_value());
    EXPECT_EQ(*record.Value(1), GetParam().expected);
    // The field holds a 0 afterwards and is not null, unlike the plain fields without a default in
    // the test below.
    EXPECT_EQ(*record.Value(0), FieldValue(std::int32_t{0})) << "the auto-increment value waits";
}

// A double, so the expected timestamps, day * ms per day + ms, are doubles like the values they
// are compared with.
constexpr double kDayMs = kMillisecondsPerDay;

// Trailing blanks of a string are dropped, and keywords are accepted in any mix of case. In a
// timestamp, DATE gives midnight of the day and TIME puts the time on a fixed day number. Currency
// is expected in units of 1/10000 after rounding to the declared decimals: 12.345 with two becomes
// 12.35, so 123500, and 12.5 with none becomes 13, so 130000.
INSTANTIATE_TEST_SUITE_P(
    ByType, DefaultValue,
    ::testing::Values(
        DefaultCase{"String", WithDefault(MakeField(2, "S", kFieldString, 10), "abc  "),
                    FieldValue(std::string("abc"))},
        DefaultCase{"Today", WithDefault(MakeField(2, "D", kFieldDate), "date"),
                    FieldValue(kMoment.Day)},
        DefaultCase{"LiteralDate", WithDefault(MakeField(2, "D", kFieldDate), "2001-02-03"),
                    FieldValue(*DayNumberOf(2001, 2, 3))},
        DefaultCase{"CurrentTime", WithDefault(MakeField(2, "T", kFieldTime), "Time"),
                    FieldValue(kMoment.Milliseconds)},
        DefaultCase{"Now", WithDefault(MakeField(2, "TS", kFieldTimestamp), "NOW"),
                    FieldValue(kMoment.Day* kDayMs + kMoment.Milliseconds)},
        DefaultCase{"TimestampToday", WithDefault(MakeField(2, "TS", kFieldTimestamp), "DATE"),
                    FieldValue(kMoment.Day* kDayMs)},
        DefaultCase{"TimestampTime", WithDefault(MakeField(2, "TS", kFieldTimestamp), "TIME"),
                    FieldValue(kTimeOnlyDayNumber* kDayMs + kMoment.Milliseconds)},
        DefaultCase{"Boolean", WithDefault(MakeField(2, "B", kFieldBoolean), "tRuE"),
                    FieldValue(true)},
        DefaultCase{"SmallInt", WithDefault(MakeField(2, "N", kFieldSmallInt), "-12"),
                    FieldValue(std::int16_t{-12})},
        DefaultCase{"Word", WithDefault(MakeField(2, "W", kFieldWord), "65535"),
                    FieldValue(std::uint16_t{65535})},
        DefaultCase{"Float", WithDefault(MakeField(2, "F", kFieldFloat), "2.5"), FieldValue(2.5)},
        DefaultCase{"Currency", WithDefault(CurrencyField(2), "12.345"),
                    FieldValue(std::int64_t{123500})},
        DefaultCase{"WholeCurrency", WithDefault(CurrencyField(0), "12.5"),
                    FieldValue(std::int64_t{130000})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultValues, FieldsWithoutDefaultStayNull) {
    LaidOutRecord record({MakeField(1, "A", kFieldString, 5),
                          WithDefault(MakeField(2, "B", kFieldInteger), "7"),
                          MakeField(3, "Body", kFieldBlob)});
    // Only B has a default text. A and Body stay null and are not given an empty value.
    ApplyDefaultValues(record.fields, record.bytes, kMoment);
    EXPECT_FALSE(record.Value(0).has_value());
    EXPECT_EQ(*record.Value(1), FieldValue(std::int32_t{7}));
    EXPECT_TRUE(IsFieldNull(record.fields[2], record.bytes));
}

TEST(DefaultValues, TextThatIsNoBooleanIsRefusedWithItsText) {
    LaidOutRecord record({WithDefault(MakeField(1, "B", kFieldBoolean), "maybe")});
    try {
        ApplyDefaultValues(record.fields, record.bytes, kMoment);
        // Reached only if nothing was raised; without it such a run would pass.
        FAIL() << "no error raised";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "'maybe' is not a valid boolean value");
    }
}

class RecordChecks : public ::testing::Test {
protected:
    RecordChecks()
        : record_({MakeField(1, "ID", kFieldInteger, 0, kAutoIncSubtype, true),
                   MakeField(2, "Name", kFieldString, 20, 0, true),
                   MakeField(3, "Age", kFieldInteger), MakeField(4, "Born", kFieldDate),
                   MakeField(5, "Body", kFieldBlob)}) {
        // Limits are kept as text, whatever the field's type. Index 2 is Age and index 3 is Born,
        // whose limit is a keyword that is worked out when the check runs.
        record_.fields[2].MinValue = "18";
        record_.fields[2].MaxValue = "65";
        record_.fields[3].MaxValue = "DATE";
        // Name is required, so it needs a value for the starting record to pass.
        WriteFieldValue(record_.fields[1], record_.bytes, std::string("Ann"));
    }

    // Turns "no failure" into 0, so a test can compare one number for both outcomes.
    std::uint16_t FailureCode() const {
        const auto failure = FindRecordCheckFailure(record_.fields, record_.bytes, kMoment);
        return failure ? failure->Code : 0;
    }

    LaidOutRecord record_;
};

TEST_F(RecordChecks, AreNeededOnlyForRequiredOrLimitedFields) {
    EXPECT_TRUE(HasRecordChecks(record_.fields));
    EXPECT_FALSE(HasRecordChecks(std::vector<FieldDescriptor>{MakeField(1, "A", kFieldString, 3)}));
}

TEST_F(RecordChecks, PassWithNullAutoIncrementAndNullLimitedFields) {
    // ID is required but never written here, and the record still passes. Age and Born are null,
    // so their limits do not come into play.
    EXPECT_EQ(FailureCode(), 0) << "the auto-increment value 0 is a value; null ages are unlimited";
}

TEST_F(RecordChecks, RequiredNullFieldIsNamed) {
    ClearFieldValue(record_.fields[1], record_.bytes);
    // Two rules are broken now, the missing Name and an Age of 5 below the minimum of 18, but only
    // one failure is returned.
    WriteFieldValue(record_.fields[2], record_.bytes, std::int32_t{5});
    const auto failure = FindRecordCheckFailure(record_.fields, record_.bytes, kMoment);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Code, kRequiredField) << "the required check comes first";
    EXPECT_EQ(failure->FieldName, "Name");
}

struct LimitCase {
    std::int32_t age;
    std::uint16_t code;
};

// RecordChecks is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class AgeLimit : public RecordChecks, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(AgeLimit, IsInclusive) {
    WriteFieldValue(record_.fields[2], record_.bytes, GetParam().age);
    EXPECT_EQ(FailureCode(), GetParam().code);
}

// Both limits are allowed values: 18 and 65 pass, 17 and 66 fail. The last case is the smallest
// 32-bit integer, where a comparison by 32-bit subtraction would wrap around. It is written as a
// difference because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(Bounds, AgeLimit,
                         ::testing::Values(LimitCase{17, kMinValue}, LimitCase{18, 0},
                                           LimitCase{65, 0}, LimitCase{66, kMaxValue},
                                           LimitCase{-2147483647 - 1, kMinValue}));

TEST_F(RecordChecks, KeywordLimitsStandForTheMomentOfTheCheck) {
    WriteFieldValue(record_.fields[3], record_.bytes, kMoment.Day);
    EXPECT_EQ(FailureCode(), 0);
    // Born may be at most the day of the moment passed in, so that day itself passes and the
    // following one fails.
    WriteFieldValue(record_.fields[3], record_.bytes, kMoment.Day + 1);
    EXPECT_EQ(FailureCode(), kMaxValue);
}

}  // namespace
}  // namespace qm::engine
