#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qm::table {

// A point in time as days since 1899-12-30; the fraction is the time of day.
struct TDateTime {
    double Days = 0;
    friend bool operator==(const TDateTime&, const TDateTime&) = default;
};

using TBytes = std::vector<std::uint8_t>;

// A field value as fields and storage exchange it: std::monostate is blank,
// otherwise the alternative that the field's value class holds.
using TFieldValue =
    std::variant<std::monostate, std::string, std::int64_t, double, bool, TDateTime, TBytes>;

inline bool IsBlank(const TFieldValue& value) {
    return std::holds_alternative<std::monostate>(value);
}

}  // namespace qm::table
