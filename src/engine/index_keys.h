#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "engine/field_descriptor.h"
#include "engine/index_descriptor.h"
#include "engine/index_key.h"

namespace qm::engine {

// How keys of a stored index are built from the table's records. A
// descriptor whose fields the table does not have (or cannot key) raises
// 8961, as a header that does not fit its table.
KeyDefinition KeyDefinitionFor(const TIndexDescriptor& descriptor,
                               std::span<const FieldDescriptor> fields, std::size_t recordSize,
                               const std::string& tableName);

}  // namespace qm::engine
