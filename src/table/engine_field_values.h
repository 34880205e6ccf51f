#pragma once

#include <cstdint>
#include <span>

#include "engine/field_descriptor.h"
#include "table/field_type.h"
#include "table/field_value.h"

namespace qm::table {

// A field's value in a record image as a field of value class `wanted`
// reads it; std::monostate when the field is blank. Dates, times and
// timestamps turn into day counts from 1899-12-30, BCD values into floats.
TFieldValue ReadEngineValue(const engine::FieldDescriptor& field,
                            std::span<const std::uint8_t> record, TValueClass wanted);

// Stores a value (already of the field's value class; monostate blanks it)
// in a record image by the engine's storage rules.
void WriteEngineValue(const engine::FieldDescriptor& field, std::span<std::uint8_t> record,
                      const TFieldValue& value);

}  // namespace qm::table
