#pragma once

#include <string_view>

#include "table/field_type.h"
#include "table/field_value.h"

namespace qm::table {

// Converts a value to the alternative that `target` holds. `type` is the field
// type whose text form dates and times take; `fieldName` names the field in
// refusals. A blank value stays blank, and so does an empty text given to a
// class other than text. Refuses conversions that make no sense (a boolean
// as a date) and texts that do not read as the class.
TFieldValue ConvertValue(const TFieldValue& value, TValueClass target, TFieldType type,
                         std::string_view fieldName);

// Fits a value of the field type's class to the field: texts and byte strings
// cut to `size` (when it is not 0), integers checked against the type's range,
// dates and times reduced to their date or time part.
TFieldValue FitValue(TFieldValue value, TFieldType type, std::int32_t size,
                     std::string_view fieldName);

}  // namespace qm::table
