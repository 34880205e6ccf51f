#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/data_cursor.h"

namespace qm::document {

// Reading a document table's text fields straight from record images, for
// lists read through cursors of their own.

// The field of the cursor's table with this name; raises std::logic_error
// when there is none (the schema names only fields the tables have).
const engine::FieldDescriptor& FieldNamed(const engine::TDataCursor& cursor, std::string_view name);

// The text a string field holds in a record image; empty when it is null.
std::string TextOf(const engine::FieldDescriptor& field, std::span<const std::uint8_t> record);

}  // namespace qm::document
