#pragma once

#include <span>

#include "engine/index_descriptor.h"
#include "engine/table_definition_check.h"
#include "table/field_defs.h"
#include "table/index_defs.h"

namespace qm::table {

// The blob block size the tables this component builds get.
inline constexpr std::uint32_t kTableBlobBlockSize = 512;

// The index definitions with the first primary one after the front moved to
// the front, the others keeping their order.
std::vector<TIndexDef> PrimaryFirst(const std::vector<TIndexDef>& defs);

// The engine definition of a new table: one descriptor per field definition,
// numbered by position; the indexes as `indexDefs` lists them (primary first
// when it has one, else the table gets a primary index without key fields).
// A key field name that names no field definition is refused with
// "Field '%s' not found"; key fields after the sixteenth are left out.
engine::TTableDefinition TableDefinitionOf(const TFieldDefs& fieldDefs,
                                           const std::vector<TIndexDef>& indexDefs);

// Fills `fieldDefs` from a table's field descriptors: a name met before gets
// "_1", "_2", ... until it is free; fields of types the component lacks are
// left out.
void DeriveFieldDefs(std::span<const engine::FieldDescriptor> descriptors, TFieldDefs& fieldDefs);

// Fills `indexDefs` from a table's index descriptors, the primary (index 0)
// first and listed only when it has key fields. Key fields are named from
// `fieldDefs`; numbers it has no definition for are left out.
void DeriveIndexDefs(std::span<const engine::TIndexDescriptor> descriptors,
                     const TFieldDefs& fieldDefs, TIndexDefs& indexDefs);

}  // namespace qm::table
