/*
 * Converts field values from one value class to another and fits them to a field's type.
 * ConvertValue branches on what the value holds now: null stays null, text is parsed by FromText,
 * and other values are reformatted or refused through RefuseAccess. FitValue is a separate step
 * that applies the field's size, integer range or date and time part. Date-times are counts of
 * days from kDayZero, with the time of day as the fraction.
 */
#include "table/value_conversion.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "table/database_errors.h"
#include "table/names.h"

namespace qm::table {
namespace {

using namespace std::chrono;

// Day 0 is 30 December 1899, which makes 1 January 1900 day 2.
constexpr sys_days kDayZero = sys_days{year{1899} / 12 / 30};
constexpr std::int64_t kMsPerDay = 86'400'000;

const char* ClassName(TValueClass target) {
    switch (target) {
        case TValueClass::vcString:
            return "String";
        case TValueClass::vcInteger:
            return "Integer";
        case TValueClass::vcFloat:
            return "Float";
        case TValueClass::vcBoolean:
            return "Boolean";
        case TValueClass::vcDateTime:
            return "DateTime";
        default:
            return "Bytes";
    }
}

std::string IntegerText(std::int64_t value) {
    char text[24];
    // The longest 64-bit value takes 20 characters with its sign, so the buffer suffices. to_chars
    // writes no terminator, hence the string is built up to the returned end.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string FloatText(double value) {
    char text[32];
    // Without a format, to_chars gives the shortest text that reads back as the same double: 0.1
    // gives "0.1".
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Whole days and milliseconds of the day; rounding may carry into the next day.
struct DayAndTime {
    std::int64_t Day;
    std::int64_t Ms;
};

DayAndTime SplitDateTime(TDateTime value) {
    // Rounding down instead of towards zero keeps the time of day from going negative before day
    // 0: -1.25 splits into day -2 and 0.75, which is 18:00.
    const double day = std::floor(value.Days);
    std::int64_t ms = std::llround((value.Days - day) * kMsPerDay);
    auto whole = static_cast<std::int64_t>(day);
    // A fraction such as 0.9999999999 rounds to the full 86,400,000 ms. Without the carry it would
    // print as 24:00:00 instead of midnight of the next day.
    if (ms == kMsPerDay) {
        ++whole;
        ms = 0;
    }
    return {whole, ms};
}

std::string DateText(std::int64_t day) {
    const year_month_day date{kDayZero + days{day}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::string TimeText(std::int64_t ms) {
    char text[16];
    const auto seconds = ms / 1000;
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    std::string result = text;
    // Milliseconds appear only when there are some: 45,296,000 gives "12:34:56" and 45,296,007
    // gives "12:34:56.007".
    if (ms % 1000 != 0) {
        std::snprintf(text, sizeof text, ".%03d", static_cast<int>(ms % 1000));
        result += text;
    }
    return result;
}

std::string DateTimeText(TDateTime value, TFieldType type) {
    const auto [day, ms] = SplitDateTime(value);
    if (type == ftDate) {
        return DateText(day);
    }
    if (type == ftTime) {
        return TimeText(ms);
    }
    // Types other than ftDate and ftTime get both parts, even at midnight: 2.5 becomes "1900-01-01
    // 12:00:00".
    return DateText(day) + " " + TimeText(ms);
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text, so "12x" fails. Empty text, a leading blank, a plus
    // sign and a value too large for Number fail as well.
    return error == std::errc() && end == text.data() + text.size();
}

bool ReadDate(std::string_view text, double& days) {
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    // The length is tested first, which keeps the fixed positions after it within the text;
    // "2024-1-5" is refused because the zeros are missing.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        !ReadNumber(text.substr(0, 4), y) || !ReadNumber(text.substr(5, 2), m) ||
        !ReadNumber(text.substr(8, 2), d)) {
        return false;
    }
    const year_month_day date{year{y}, month{m}, day{d}};
    // Catches days the calendar lacks, such as 2023-02-29.
    if (!date.ok()) {
        return false;
    }
    days = static_cast<double>((sys_days{date} - kDayZero).count());
    return true;
}

// "HH:MM", "HH:MM:SS" or "HH:MM:SS.mmm".
bool ReadTime(std::string_view text, double& fraction) {
    int h = 0;
    int m = 0;
    int s = 0;
    int ms = 0;
    if (text.size() < 5 || text[2] != ':' || !ReadNumber(text.substr(0, 2), h) ||
        !ReadNumber(text.substr(3, 2), m)) {
        return false;
    }
    // Together with the test below, this lets only lengths 5, 8 and 12 through, so milliseconds
    // need exactly three places.
    if (text.size() > 5 &&
        (text.size() < 8 || text[5] != ':' || !ReadNumber(text.substr(6, 2), s))) {
        return false;
    }
    if (text.size() > 8 &&
        (text.size() != 12 || text[8] != '.' || !ReadNumber(text.substr(9), ms))) {
        return false;
    }
    if (h > 23 || m > 59 || s > 59) {
        return false;
    }
    // Summed in whole milliseconds and divided once: "06:00" is 21,600,000 of 86,400,000, or 0.25.
    fraction = static_cast<double>(((h * 60 + m) * 60 + s) * 1000 + ms) / kMsPerDay;
    return true;
}

bool ReadDateTime(std::string_view text, TDateTime& value) {
    double date = 0;
    double time = 0;
    const auto blank = text.find(' ');
    bool ok = false;
    // A blank means date and time; without one, a '-' tells a date from a time.
    if (blank != std::string_view::npos) {
        ok = ReadDate(text.substr(0, blank), date) && ReadTime(text.substr(blank + 1), time);
    } else if (text.find('-') != std::string_view::npos) {
        ok = ReadDate(text, date);
    } else {
        ok = ReadTime(text, time);
    }
    // A part not given stays 0, so a time alone falls on day 0. The value is set even when parsing
    // failed, so the result has to be tested before it is used.
    value.Days = date + time;
    return ok;
}

TFieldValue FromText(const std::string& text, TValueClass target) {
    // Empty text becomes null for every target handled here, before any parsing could refuse it.
    if (text.empty()) {
        return {};
    }
    switch (target) {
        case TValueClass::vcInteger: {
            std::int64_t value = 0;
            if (!ReadNumber(std::string_view(text), value)) {
                DatabaseError(kInvalidInteger, {text});
            }
            return value;
        }
        case TValueClass::vcFloat: {
            double value = 0;
            if (!ReadNumber(std::string_view(text), value)) {
                DatabaseError(kInvalidFloat, {text});
            }
            return value;
        }
        case TValueClass::vcBoolean:
            if (SameText(text, "True")) {
                return true;
            }
            if (SameText(text, "False")) {
                return false;
            }
            // Relies on DatabaseError not returning; otherwise control would run on into the
            // date-time case.
            DatabaseError(kInvalidBoolean, {text});
        case TValueClass::vcDateTime: {
            TDateTime value;
            if (!ReadDateTime(text, value)) {
                DatabaseError(kInvalidDateTime, {text});
            }
            return value;
        }
        default:
            // In practice this serves vcBytes: ConvertValue keeps vcString to itself and turns
            // vcBlob into vcBytes beforehand.
            return TBytes(text.begin(), text.end());
    }
}

[[noreturn]] void RefuseAccess(std::string_view fieldName, TValueClass target) {
    DatabaseError(kFieldAccess, {fieldName, ClassName(target)});
}

}  // namespace

TFieldValue ConvertValue(const TFieldValue& value, TValueClass target, TFieldType type,
                         std::string_view fieldName) {
    if (target == TValueClass::vcBlob) {
        target = TValueClass::vcBytes;
    }
    return std::visit(
        [&](const auto& v) -> TFieldValue {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                // Null passes for every target, so the refusals below concern only values that are
                // present.
                return {};
            } else if constexpr (std::is_same_v<V, std::string>) {
                return target == TValueClass::vcString ? TFieldValue(v) : FromText(v, target);
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                switch (target) {
                    case TValueClass::vcString:
                        return IntegerText(v);
                    case TValueClass::vcInteger:
                        return v;
                    case TValueClass::vcFloat:
                        return static_cast<double>(v);
                    default:
                        // Boolean, date-time and bytes have no conversion from an integer,
                        // although a double may become a date-time.
                        RefuseAccess(fieldName, target);
                }
            } else if constexpr (std::is_same_v<V, double>) {
                switch (target) {
                    case TValueClass::vcString:
                        return FloatText(v);
                    case TValueClass::vcInteger:
                        // The negated test also refuses NaN, which a plain >= would let through.
                        // The bound lies just under 2 to the 63rd, about 9.22e18, so the result
                        // fits 64 bits.
                        if (!(std::abs(v) < 9.2e18)) {
                            DatabaseError(kValueOutOfRange, {FloatText(v), fieldName});
                        }
                        // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
                        return static_cast<std::int64_t>(std::llround(v));
                    case TValueClass::vcFloat:
                        return v;
                    case TValueClass::vcDateTime:
                        return TDateTime{v};
                    default:
                        RefuseAccess(fieldName, target);
                }
            } else if constexpr (std::is_same_v<V, bool>) {
                switch (target) {
                    case TValueClass::vcString:
                        return std::string(v ? "True" : "False");
                    case TValueClass::vcBoolean:
                        return v;
                    default:
                        RefuseAccess(fieldName, target);
                }
            } else if constexpr (std::is_same_v<V, TDateTime>) {
                switch (target) {
                    case TValueClass::vcString:
                        // The one place where the field type matters; it decides whether the date,
                        // the time or both are printed.
                        return DateTimeText(v, type);
                    case TValueClass::vcFloat:
                        return v.Days;
                    case TValueClass::vcDateTime:
                        return v;
                    default:
                        RefuseAccess(fieldName, target);
                }
            } else {
                switch (target) {
                    case TValueClass::vcString:
                        return std::string(v.begin(), v.end());
                    case TValueClass::vcBytes:
                        return v;
                    default:
                        RefuseAccess(fieldName, target);
                }
            }
        },
        value);
}

TFieldValue FitValue(TFieldValue value, TFieldType type, std::int32_t size,
                     std::string_view fieldName) {
    // Size counts bytes, and zero or less means no limit. Text and bytes that are too long are cut
    // silently, while a number out of range is refused.
    if (auto* text = std::get_if<std::string>(&value);
        text && size > 0 && text->size() > std::size_t(size)) {
        text->resize(std::size_t(size));
    } else if (auto* bytes = std::get_if<TBytes>(&value);
               bytes && size > 0 && bytes->size() > std::size_t(size)) {
        bytes->resize(std::size_t(size));
    } else if (auto* number = std::get_if<std::int64_t>(&value)) {
        // Types not named below keep the full 64-bit range, so the check cannot fail for them.
        std::int64_t low = std::numeric_limits<std::int64_t>::min();
        std::int64_t high = std::numeric_limits<std::int64_t>::max();
        if (type == ftSmallint) {
            low = std::numeric_limits<std::int16_t>::min();
            high = std::numeric_limits<std::int16_t>::max();
        } else if (type == ftWord) {
            low = 0;
            high = std::numeric_limits<std::uint16_t>::max();
        } else if (type == ftInteger || type == ftAutoInc) {
            low = std::numeric_limits<std::int32_t>::min();
            high = std::numeric_limits<std::int32_t>::max();
        }
        // 40000 is refused for ftSmallint, whose top is 32767, but passes for ftWord.
        if (*number < low || *number > high) {
            DatabaseError(kValueOutOfRange, {IntegerText(*number), fieldName});
        }
    } else if (auto* moment = std::get_if<TDateTime>(&value)) {
        const auto [day, ms] = SplitDateTime(*moment);
        // For 2.75, ftDate keeps 2 and ftTime keeps 0.75; other types keep the moment unrounded.
        if (type == ftDate) {
            moment->Days = static_cast<double>(day);
        } else if (type == ftTime) {
            moment->Days = static_cast<double>(ms) / kMsPerDay;
        }
    }
    return value;
}

}  // namespace qm::table
