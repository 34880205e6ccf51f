/*
 * Turns the literal texts of field descriptors into the FieldValue alternatives that the record
 * codec expects. ParseFieldText picks a parser by field type, and the timestamp parser is built
 * from the date and time parsers, with DayNumberOf doing the calendar arithmetic. Unconvertible
 * text yields an empty optional and raises nothing. IsValidFieldText adds the cases that are
 * acceptable as text but have no fixed value, namely empty text and keywords.
 */
#include "engine/field_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "engine/ansi_case.h"
#include "engine/name_text.h"

namespace qm::engine {
namespace {

// Only text is converted, so upperWord must already be in upper case; callers also trim text
// beforehand.
bool SameWord(std::string_view text, std::string_view upperWord) {
    std::string upper(text);
    UpperAnsiInPlace(upper);
    return upper == upperWord;
}

template <typename T>
std::optional<T> ParseInteger(std::string_view text) {
    text = TrimSpaces(text);
    // from_chars does not accept a leading plus sign, so it is removed here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12a" fails. Out-of-range values fail too, such as
    // "40000" for a small integer, and so does "-1" for an unsigned word.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParseFloat(std::string_view text) {
    text = TrimSpaces(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts spellings of infinity and NaN, which the isfinite test turns away.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A decimal number with up to four places, times 10,000; further places
// round the fourth, halves away from zero.
std::optional<std::int64_t> ParseCurrency(std::string_view text) {
    text = TrimSpaces(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    // At least one side of the point must have digits: ".5" gives 5000 and "5." gives 50000, but
    // "." alone fails.
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t scaled = 0;
    auto addDigit = [&](char c) {
        // The limit is tested before multiplying, because signed overflow would be undefined.
        if (c < '0' || c > '9' || scaled > (kMax - (c - '0')) / 10)
            return false;
        scaled = scaled * 10 + (c - '0');
        return true;
    };
    for (char c : whole) {
        if (!addDigit(c))
            return std::nullopt;
    }
    // Exactly four fraction digits are appended, with zeros for absent ones, so "1.5" accumulates
    // 1, 5, 0, 0, 0 and becomes 15000.
    for (std::size_t i = 0; i < 4; ++i) {
        if (!addDigit(i < fraction.size() ? fraction[i] : '0'))
            return std::nullopt;
    }
    // Digits past the fourth place must still be digits, even though only the fifth affects the
    // result.
    for (std::size_t i = 4; i < fraction.size(); ++i) {
        if (fraction[i] < '0' || fraction[i] > '9')
            return std::nullopt;
    }
    // The fifth place alone decides: "1.23455" goes from 12345 to 12346. The sign is applied
    // afterwards, so "-1.23455" gives -12346.
    if (fraction.size() > 4 && fraction[4] >= '5') {
        if (scaled == kMax)
            return std::nullopt;
        ++scaled;
    }
    // scaled lies between 0 and kMax, so negating it cannot overflow.
    return negative ? -scaled : scaled;
}

// Splits "a<sep>b<sep>c" into three unsigned numbers.
std::optional<std::array<int, 3>> ThreeNumbers(std::string_view text, char separator) {
    std::array<int, 3> parts{};
    for (std::size_t i = 0; i < 3; ++i) {
        // The last part takes all remaining text, so an extra separator, as in "1-2-3-4", ends up
        // among its digits and is rejected below.
        const auto end = i < 2 ? text.find(separator) : text.size();
        if (end == std::string_view::npos || end == 0)
            return std::nullopt;
        const std::string_view digits = text.substr(0, end);
        // At most four digits means the conversion always fits an int, which is why its result is
        // not checked.
        if (digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        std::from_chars(digits.data(), digits.data() + digits.size(), parts[i]);
        // The last part has no separator after it, so the removal is capped at the text's size.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return parts;
}

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

std::optional<std::int32_t> DayNumberOf(int year, int month, int day) {
    static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return std::nullopt;
    const int monthDays = kDaysInMonth[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    if (day > monthDays)
        return std::nullopt;
    const int y = year - 1;
    // Counts the days in the full years before this one. For 1899-12-30, y is 1898 and gives
    // 692770 + 474 - 18 + 4 = 693230; the 334 days through November and 30 more make 693594, the
    // value of kTimeOnlyDayNumber.
    std::int32_t days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m) {
        days += kDaysInMonth[m - 1] + (m == 2 && IsLeapYear(year) ? 1 : 0);
    }
    return days + day;
}

// The separator decides the order of the parts: "2/1/2024" is 1 February, while "2.1.2024" is 2
// January. Once a shape matches, a nonexistent date fails without trying the others. Years are
// taken literally, so 99 means the year 99.
std::optional<std::int32_t> ParseDateText(std::string_view text) {
    text = TrimSpaces(text);
    if (const auto iso = ThreeNumbers(text, '-'))
        return DayNumberOf((*iso)[0], (*iso)[1], (*iso)[2]);
    if (const auto us = ThreeNumbers(text, '/'))
        return DayNumberOf((*us)[2], (*us)[0], (*us)[1]);
    if (const auto dotted = ThreeNumbers(text, '.')) {
        return DayNumberOf((*dotted)[2], (*dotted)[1], (*dotted)[0]);
    }
    return std::nullopt;
}

std::optional<std::int32_t> ParseTimeText(std::string_view text) {
    text = TrimSpaces(text);
    int milliseconds = 0;
    if (const auto point = text.find('.'); point != std::string_view::npos) {
        const auto fraction = ParseInteger<int>(text.substr(point + 1));
        if (!fraction || *fraction < 0 || *fraction > 999 || text.size() - point - 1 > 3) {
            return std::nullopt;
        }
        milliseconds = *fraction;
        text = text.substr(0, point);
    }
    // ThreeNumbers needs three parts, so a time with one colon gets zero seconds: "9:30" becomes
    // "9:30:0" and yields 34,200,000.
    const std::string padded = std::count(text.begin(), text.end(), ':') == 1
                                   ? std::string(text) + ":0"
                                   : std::string(text);
    const auto parts = ThreeNumbers(padded, ':');
    if (!parts || (*parts)[0] > 23 || (*parts)[1] > 59 || (*parts)[2] > 59)
        return std::nullopt;
    // The largest result, for 23:59:59.999, is 86,399,999 and fits in 32 bits.
    return (((*parts)[0] * 60 + (*parts)[1]) * 60 + (*parts)[2]) * 1000 + milliseconds;
}

std::optional<double> ParseTimestampText(std::string_view text) {
    text = TrimSpaces(text);
    const auto blank = text.find(' ');
    const std::string_view datePart = text.substr(0, blank);
    const std::string_view timePart =
        blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
    // Multiplying as double matters: in 32-bit integers the product would overflow from day 25 on.
    // Results up to the year 9999 stay far below 2^53, so whole milliseconds are exact.
    constexpr double kPerDay = kMillisecondsPerDay;
    if (const auto day = ParseDateText(datePart)) {
        if (timePart.empty())
            return *day * kPerDay;
        const auto time = ParseTimeText(timePart);
        // A valid date followed by a bad time fails as a whole; the time is not dropped.
        if (!time)
            return std::nullopt;
        return *day * kPerDay + *time;
    }
    // Without a leading date the entire text is tried as a time.
    if (const auto time = ParseTimeText(text))
        return kTimeOnlyDayNumber * kPerDay + *time;
    return std::nullopt;
}

std::optional<FieldValue> ParseFieldText(const FieldDescriptor& field, std::string_view text) {
    // Each parser returns exactly the type that WriteFieldValue expects for the field, so changing
    // a parser's result type would make the later write raise.
    auto wrap = [](const auto& parsed) -> std::optional<FieldValue> {
        if (!parsed)
            return std::nullopt;
        return FieldValue(*parsed);
    };
    switch (field.Type) {
        case kFieldString:
            // Text is kept as given, blanks included; trimming, case and length rules are applied
            // when the value is written.
            return FieldValue(std::string(text));
        case kFieldBoolean:
            if (SameWord(TrimSpaces(text), "TRUE"))
                return FieldValue(true);
            if (SameWord(TrimSpaces(text), "FALSE"))
                return FieldValue(false);
            return std::nullopt;
        case kFieldSmallInt:
            return wrap(ParseInteger<std::int16_t>(text));
        case kFieldWord:
            return wrap(ParseInteger<std::uint16_t>(text));
        case kFieldInteger:
            return wrap(ParseInteger<std::int32_t>(text));
        case kFieldDate:
            return wrap(ParseDateText(text));
        case kFieldTime:
            return wrap(ParseTimeText(text));
        case kFieldTimestamp:
            return wrap(ParseTimestampText(text));
        case kFieldFloat:
            return wrap(ParseFloat(text));
        case kFieldBcd:
            return wrap(ParseCurrency(text));
        case kFieldBlob:
            return std::nullopt;
        default:
            return FieldValue(std::vector<std::uint8_t>(text.begin(), text.end()));
    }
}

bool IsValidFieldText(const FieldDescriptor& field, std::string_view text) {
    // Must precede the switch, since the number, date and boolean parsers all reject empty text.
    if (text.empty())
        return true;
    switch (field.Type) {
        case kFieldDate:
            return SameWord(TrimSpaces(text), "DATE") || ParseFieldText(field, text).has_value();
        case kFieldTime:
            return SameWord(TrimSpaces(text), "TIME") || ParseFieldText(field, text).has_value();
        case kFieldTimestamp:
            return SameWord(TrimSpaces(text), "NOW") || SameWord(TrimSpaces(text), "DATE") ||
                   SameWord(TrimSpaces(text), "TIME") || ParseFieldText(field, text).has_value();
        case kFieldBoolean:
        case kFieldSmallInt:
        case kFieldInteger:
        case kFieldFloat:
        case kFieldBcd:
        case kFieldWord:
            return ParseFieldText(field, text).has_value();
        // Blob text is accepted here although ParseFieldText returns nothing for it, so a valid
        // text does not guarantee a value.
        default:
            return true;
    }
}

}  // namespace qm::engine
