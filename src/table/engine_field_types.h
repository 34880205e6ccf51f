#pragma once

#include <cstdint>

#include "engine/field_descriptor.h"
#include "table/field_defs.h"

namespace qm::table {

// How the engine stores a component field type.
struct TEngineType {
    std::uint8_t Type = 0;
    std::uint8_t Subtype = 0;
};

TEngineType EngineTypeOf(TFieldType type);

// The component field type a stored field comes back as; ftUnknown for a
// field the component has no type for.
TFieldType FieldTypeOf(std::uint8_t type, std::uint8_t subtype);

// The descriptor a new table gets for a field definition.
engine::FieldDescriptor DescriptorOf(const TFieldDef& def, std::int16_t fieldNumber);

// The definition a stored field reads back as (its name still to be made
// unique); DataType ftUnknown when it has none.
TFieldDef FieldDefOf(const engine::FieldDescriptor& descriptor);

}  // namespace qm::table
