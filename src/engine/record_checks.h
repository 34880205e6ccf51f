#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/field_descriptor.h"
#include "engine/local_clock.h"

namespace qm::engine {

// Whether any field is required or has a minimum or maximum, so that
// records need checking before they are stored.
bool HasRecordChecks(std::span<const FieldDescriptor> fields);

struct TRecordCheckFailure {
    // 9732 a required field is null, 9730 below the minimum, 9731 above
    // the maximum.
    std::uint16_t Code = 0;
    std::string FieldName;
};

// The first failing check, fields in order, each field's required check
// before its minimum and maximum. Null values are not compared with the
// limits, the auto-increment field is never null, and a limit text that
// does not convert limits nothing.
std::optional<TRecordCheckFailure> FindRecordCheckFailure(std::span<const FieldDescriptor> fields,
                                                          std::span<const std::uint8_t> record,
                                                          TLazyMoment moment);

}  // namespace qm::engine
