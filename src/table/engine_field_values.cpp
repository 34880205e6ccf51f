/*
 * Converts between the values fields work with and those the engine keeps in a record image.
 * Writing passes from WriteEngineValue through EngineValueOf, which chooses the form by engine
 * type, to the engine's codec. Reading starts at the codec; ReadEngineValue then converts dates,
 * times, timestamps and BCD itself and leaves the rest to ComponentValueOf. Both directions share
 * the day offset, the milliseconds per day and the BCD scale, so changing one of these changes how
 * existing records read.
 */
#include "table/engine_field_values.h"

#include <cmath>

#include "engine/field_codec.h"

namespace qm::table {
namespace {

using engine::FieldValue;

// Engine dates count days with 0001-01-01 as day 1; 1899-12-30 is day 693594.
constexpr std::int64_t kDayOfZeroDate = 693594;
constexpr double kMillisecondsPerDay = 86400000.0;
// BCD values travel as integers counting ten-thousandths: 12.5 is 125000.
constexpr double kBcdScale = 10000.0;

// Anything but an integer or a bool gives 0, a double included.
std::int64_t IntegerOf(const TFieldValue& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return *integer;
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag ? 1 : 0;
    }
    return 0;
}

// Also serves float and BCD fields, where the result is simply the number and not a day count.
double DaysOf(const TFieldValue& value) {
    if (const auto* moment = std::get_if<TDateTime>(&value)) {
        return moment->Days;
    }
    if (const auto* number = std::get_if<double>(&value)) {
        return *number;
    }
    return double(IntegerOf(value));
}

// Splitting with floor keeps the time part non-negative before the zero date too: -0.25 becomes
// day -1 plus 0.75. For 1.5 the result is 693595 * 86400000 + 43200000.
double TimestampOf(double days) {
    const double whole = std::floor(days);
    return (whole + double(kDayOfZeroDate)) * kMillisecondsPerDay +
           std::round((days - whole) * kMillisecondsPerDay);
}

// Takes the whole days off first, so the offset is removed from an exact day number:
// 59926651200000 gives day 693595, thus 1, plus half a day, 1.5.
double DaysOfTimestamp(double milliseconds) {
    const double whole = std::floor(milliseconds / kMillisecondsPerDay);
    return whole - double(kDayOfZeroDate) +
           (milliseconds - whole * kMillisecondsPerDay) / kMillisecondsPerDay;
}

// Integers kept in the engine's raw types are their little-endian bytes.
std::vector<std::uint8_t> RawOf(const TFieldValue& value, std::size_t size) {
    // Bytes and text go out at their own length; `size` shapes only the integer form below.
    if (const auto* bytes = std::get_if<TBytes>(&value)) {
        return *bytes;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return {text->begin(), text->end()};
    }
    const auto integer = static_cast<std::uint64_t>(IntegerOf(value));
    std::vector<std::uint8_t> raw(size, 0);
    for (std::size_t i = 0; i < raw.size() && i < sizeof integer; ++i) {
        raw[i] = static_cast<std::uint8_t>(integer >> (8 * i));
    }
    return raw;
}

std::int64_t IntegerOfRaw(const std::vector<std::uint8_t>& raw) {
    std::uint64_t integer = 0;
    const std::size_t size = std::min(raw.size(), sizeof integer);
    for (std::size_t i = 0; i < size; ++i) {
        integer |= std::uint64_t(raw[i]) << (8 * i);
    }
    // Extends the sign of a short integer: FE FF gives 0xFFFE, and filling the bits above 16 makes
    // it -2. Eight bytes need no filling, and shifting by 64 would be undefined.
    if (size > 0 && size < sizeof integer && (raw[size - 1] & 0x80) != 0) {
        integer |= ~std::uint64_t(0) << (8 * size);
    }
    return static_cast<std::int64_t>(integer);
}

FieldValue EngineValueOf(const engine::FieldDescriptor& field, const TFieldValue& value) {
    switch (field.Type) {
        case engine::kFieldString:
            if (const auto* text = std::get_if<std::string>(&value)) {
                return *text;
            }
            return std::string();
        case engine::kFieldBoolean:
            return IntegerOf(value) != 0;
        case engine::kFieldSmallInt:
            return static_cast<std::int16_t>(IntegerOf(value));
        case engine::kFieldWord:
            return static_cast<std::uint16_t>(IntegerOf(value));
        case engine::kFieldInteger:
            return static_cast<std::int32_t>(IntegerOf(value));
        case engine::kFieldDate:
            // Drops the time of day: 2.75 becomes 693596.
            return static_cast<std::int32_t>(std::floor(DaysOf(value)) + double(kDayOfZeroDate));
        case engine::kFieldTime: {
            const double days = DaysOf(value);
            // Keeps only the fraction of the day, so 2.25 and 0.25 both give 21600000.
            return static_cast<std::int32_t>(
                std::round((days - std::floor(days)) * kMillisecondsPerDay));
        }
        case engine::kFieldTimestamp:
            return TimestampOf(DaysOf(value));
        case engine::kFieldFloat:
            return DaysOf(value);
        case engine::kFieldBcd:
            // Rounds to the nearest ten-thousandth: 1.23456 becomes 12346.
            return static_cast<std::int64_t>(std::llround(DaysOf(value) * kBcdScale));
        default:
            return RawOf(value, field.PhysicalSize);
    }
}

// `wanted` matters only for raw bytes, which may stand for an integer, text or bytes; the
// remaining integer forms are widened to 64 bits.
TFieldValue ComponentValueOf(const FieldValue& stored, TValueClass wanted) {
    return std::visit(
        [wanted](const auto& v) -> TFieldValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool>) {
                return v;
            } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
                if (wanted == TValueClass::vcInteger) {
                    return IntegerOfRaw(v);
                }
                if (wanted == TValueClass::vcString) {
                    return std::string(v.begin(), v.end());
                }
                return TBytes(v);
            } else if constexpr (std::is_same_v<T, double>) {
                return v;
            } else {
                return static_cast<std::int64_t>(v);
            }
        },
        stored);
}

}  // namespace

TFieldValue ReadEngineValue(const engine::FieldDescriptor& field,
                            std::span<const std::uint8_t> record, TValueClass wanted) {
    const auto stored = engine::ReadFieldValue(field, record);
    if (!stored) {
        return {};
    }
    // Decided by engine type, because a stored date or time is a plain 32-bit integer that
    // ComponentValueOf would pass on as a number.
    switch (field.Type) {
        case engine::kFieldDate:
            return TDateTime{double(std::get<std::int32_t>(*stored) - kDayOfZeroDate)};
        case engine::kFieldTime:
            return TDateTime{double(std::get<std::int32_t>(*stored)) / kMillisecondsPerDay};
        case engine::kFieldTimestamp:
            return TDateTime{DaysOfTimestamp(std::get<double>(*stored))};
        case engine::kFieldBcd:
            return double(std::get<std::int64_t>(*stored)) / kBcdScale;
        default:
            return ComponentValueOf(*stored, wanted);
    }
}

void WriteEngineValue(const engine::FieldDescriptor& field, std::span<std::uint8_t> record,
                      const TFieldValue& value) {
    // Blank values must be caught here, since EngineValueOf would turn them into zeros or empty
    // text.
    if (IsBlank(value)) {
        engine::ClearFieldValue(field, record);
        return;
    }
    engine::WriteFieldValue(field, record, EngineValueOf(field, value));
}

}  // namespace qm::table
