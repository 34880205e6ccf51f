#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/field_codec.h"
#include "engine/field_descriptor.h"

namespace qm::engine {

// Minimum, maximum and default values are kept as text in field
// descriptors. Dates are read as yyyy-mm-dd, as the US short form m/d/yyyy
// or as d.m.yyyy; times as h:mm, h:mm:ss or h:mm:ss.zzz (24-hour); a date
// and time as a date, a blank and a time. Surrounding blanks are ignored.

inline constexpr std::int32_t kMillisecondsPerDay = 86'400'000;
// The day number of 1899-12-30, where a time without a date falls.
inline constexpr std::int32_t kTimeOnlyDayNumber = 693594;

// Day number of a calendar date, 0001-01-01 being day 1; nothing for a date
// that does not exist.
std::optional<std::int32_t> DayNumberOf(int year, int month, int day);

std::optional<std::int32_t> ParseDateText(std::string_view text);
// Milliseconds since midnight.
std::optional<std::int32_t> ParseTimeText(std::string_view text);
// Day number * 86,400,000 + milliseconds.
std::optional<double> ParseTimestampText(std::string_view text);

// The value a literal text stands for in a field of this type, in the
// field's value alternative. Nothing when the text does not convert, for
// blob fields and for keywords ("DATE", "TIME", "NOW"), which stand for the
// moment a default is applied.
std::optional<FieldValue> ParseFieldText(const FieldDescriptor& field, std::string_view text);

// Whether a minimum, maximum or default text suits a field of the type:
// empty text always does, any text suits string, blob, bytes and raw
// types, and date and time types also take their keywords.
bool IsValidFieldText(const FieldDescriptor& field, std::string_view text);

}  // namespace qm::engine
