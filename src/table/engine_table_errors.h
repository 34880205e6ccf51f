/*
 * Holds the message texts that the table code passes to DatabaseError when it refuses an
 * operation. Being inline constants, they can be included from several source files without
 * clashing definitions.
 */
#pragma once

#include <string_view>

namespace qm::table {

// Fixed texts of the engine table component's own failures.
inline constexpr std::string_view kMissingTableName = "Missing table name.";
inline constexpr std::string_view kNoTableHandle = "Error creating table handle.";
inline constexpr std::string_view kDatabaseOpen =
    "Cannot perform this operation on an open database.";
inline constexpr std::string_view kCircularDataLink = "Circular datalinks are not allowed";
inline constexpr std::string_view kFieldIndexOutOfRange = "Field index out of range";
inline constexpr std::string_view kNoIndexField = "Cannot access index field '%s'";
inline constexpr std::string_view kNotIndexedField =
    "Field '%s' is not indexed and cannot be modified";
// The placeholder takes the field list as the caller wrote it: asking for "A;B" reports "No index
// for fields 'A;B'".
inline constexpr std::string_view kNoIndexForFields = "No index for fields '%s'";
inline constexpr std::string_view kSessionNotFound = "Session '%s' not found";

}  // namespace qm::table
