/*
 * Checks how text written for a table field becomes day numbers, milliseconds and field values,
 * and which texts each field type accepts. Dates turn into day counts and times into milliseconds;
 * a timestamp joins the two as day number times 86400000 plus the time. A parser hands back an
 * empty optional for text it refuses, so the tests compare with a plain number or ask has_value().
 * The case mapping of single-byte letters is checked at the end.
 */
#include "engine/field_text.h"

#include <gtest/gtest.h>

#include <string>

#include "data_test_support.h"
#include "engine/ansi_case.h"

namespace qm::engine {
namespace {

using testing::MakeField;

TEST(FieldText, DayNumbersCountFromYearOne) {
    EXPECT_EQ(DayNumberOf(1, 1, 1), 1);
    EXPECT_EQ(DayNumberOf(1899, 12, 30), 693594);
    EXPECT_EQ(DayNumberOf(2000, 3, 1), 730180);
    EXPECT_EQ(DayNumberOf(2000, 2, 29), 730179);
    // 1900 divides by 100 but not by 400, so it has no 29 February, while 2000 has one.
    EXPECT_FALSE(DayNumberOf(1900, 2, 29).has_value());
    EXPECT_FALSE(DayNumberOf(2023, 4, 31).has_value());
    EXPECT_FALSE(DayNumberOf(0, 1, 1).has_value());
}

TEST(FieldText, DatesTimesAndTimestamps) {
    // The same day in three notations: year first with dashes, month first with slashes, day first
    // with dots. Blanks around the text are ignored.
    EXPECT_EQ(ParseDateText("1899-12-30"), 693594);
    EXPECT_EQ(ParseDateText(" 12/30/1899 "), 693594);
    EXPECT_EQ(ParseDateText("30.12.1899"), 693594);
    EXPECT_FALSE(ParseDateText("1899-13-30").has_value());
    EXPECT_FALSE(ParseDateText("yesterday").has_value());
    EXPECT_FALSE(ParseDateText("1899-12").has_value());
    // 13:05 is 785 minutes, which makes 47100000 milliseconds.
    EXPECT_EQ(ParseTimeText("13:05"), (13 * 60 + 5) * 60000);
    EXPECT_EQ(ParseTimeText("0:00:01.250"), 1250);
    EXPECT_FALSE(ParseTimeText("24:00").has_value());
    EXPECT_FALSE(ParseTimeText("12:60").has_value());
    EXPECT_EQ(ParseTimestampText("1899-12-31 00:00:01"), 693595.0 * 86400000.0 + 1000.0);
    // A time without a date falls on day 693594, which is 1899-12-30.
    EXPECT_EQ(ParseTimestampText("00:00:02"), 693594.0 * 86400000.0 + 2000.0);
    EXPECT_FALSE(ParseTimestampText("1899-12-31 noon").has_value());
}

struct TextCase {
    const char* name;
    std::uint8_t type;
    std::string text;
    bool valid;
};

class FieldTextValidity : public ::testing::TestWithParam<TextCase> {};

TEST_P(FieldTextValidity, DependsOnTheType) {
    EXPECT_EQ(IsValidFieldText(MakeField(1, "F", GetParam().type), GetParam().text),
              GetParam().valid);
}

// Keywords match in any letter case but depend on the type: "now" is refused for a date and taken
// for a timestamp. 922337203685478 is refused for kFieldBcd because that type is held as
// ten-thousandths in 64 bits, and 9223372036854780000 lies past the largest value,
// 9223372036854775807.
INSTANTIATE_TEST_SUITE_P(
    Types, FieldTextValidity,
    ::testing::Values(TextCase{"EmptyAlways", kFieldInteger, "", true},
                      TextCase{"AnyString", kFieldString, "anything at all", true},
                      TextCase{"AnyBytes", kFieldBytes, "\x01\x02", true},
                      TextCase{"DateKeyword", kFieldDate, "date", true},
                      TextCase{"DateNotNow", kFieldDate, "NOW", false},
                      TextCase{"TimeKeyword", kFieldTime, "Time", true},
                      TextCase{"TimestampNow", kFieldTimestamp, "now", true},
                      TextCase{"TimestampDate", kFieldTimestamp, "DATE", true},
                      TextCase{"Boolean", kFieldBoolean, "False", true},
                      TextCase{"BooleanDigit", kFieldBoolean, "1", false},
                      TextCase{"SmallIntRange", kFieldSmallInt, "32768", false},
                      TextCase{"SmallIntNegative", kFieldSmallInt, "-32768", true},
                      TextCase{"WordNegative", kFieldWord, "-1", false},
                      TextCase{"IntegerSigned", kFieldInteger, "+17", true},
                      TextCase{"IntegerFraction", kFieldInteger, "1.5", false},
                      TextCase{"Float", kFieldFloat, "-2.5e3", true},
                      TextCase{"FloatWord", kFieldFloat, "abc", false},
                      TextCase{"Currency", kFieldBcd, "-12.3456", true},
                      TextCase{"CurrencyTooBig", kFieldBcd, "922337203685478", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldText, LiteralsConvertToFieldValues) {
    // 1.23456 is 12345.6 ten-thousandths and rounds to 12346.
    EXPECT_EQ(ParseFieldText(MakeField(1, "C", kFieldBcd), "1.23456"),
              FieldValue(std::int64_t{12346}));
    EXPECT_EQ(ParseFieldText(MakeField(1, "C", kFieldBcd), "-.5"), FieldValue(std::int64_t{-5000}));
    EXPECT_EQ(ParseFieldText(MakeField(1, "W", kFieldWord), "65535"),
              FieldValue(std::uint16_t{65535}));
    EXPECT_EQ(ParseFieldText(MakeField(1, "B", kFieldBoolean), " TRUE "), FieldValue(true));
    EXPECT_FALSE(ParseFieldText(MakeField(1, "D", kFieldDate), "DATE").has_value())
        << "keywords are resolved when a default is applied";
}

TEST(AnsiCase, MapsWesternLettersOnly) {
    EXPECT_EQ(UpperAnsi('a'), 'A');
    EXPECT_EQ(UpperAnsi(0xE9), 0xC9);
    EXPECT_EQ(UpperAnsi(0xF7), 0xF7) << "division sign";
    EXPECT_EQ(UpperAnsi(0x9A), 0x8A);
    EXPECT_EQ(UpperAnsi(0xFF), 0x9F);
    EXPECT_EQ(UpperAnsi(0xDF), 0xDF) << "sharp s has no capital here";
    EXPECT_EQ(LowerAnsi(0xD7), 0xD7) << "multiplication sign";
    EXPECT_EQ(LowerAnsi(0x8C), 0x9C);
    EXPECT_EQ(LowerAnsi(0x9F), 0xFF);
    // A byte that has a capital must come back from it unchanged, so two small letters may not
    // share one capital.
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (UpperAnsi(byte) != byte) {
            EXPECT_EQ(LowerAnsi(UpperAnsi(byte)), byte) << c;
        }
    }
}

}  // namespace
}  // namespace qm::engine
