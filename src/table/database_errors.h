/*
 * Gives the dataset code its shared message texts and the functions that turn them into errors. A
 * caller hands a text and its arguments to DatabaseError, which formats and throws, so nothing
 * after the call runs. Arguments are matched by position alone, so a reworded text must keep its
 * places in the order callers fill them.
 */
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace qm::table {

// Fixed texts of the dataset layer's failures; "%s" places are filled in order.
inline constexpr std::string_view kDataSetClosed =
    "Cannot perform this operation on a closed dataset";
inline constexpr std::string_view kDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr std::string_view kDataSetEmpty =
    "Cannot perform this operation on an empty dataset";
inline constexpr std::string_view kDataSetReadOnly = "Cannot modify a read-only dataset";
// Also raised when a data field is written while calculated fields are being worked out.
inline constexpr std::string_view kNotEditing = "Dataset not in edit or insert mode";
inline constexpr std::string_view kFieldRequired = "Field '%s' must have a value";
inline constexpr std::string_view kFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr std::string_view kFieldNotFound = "Field '%s' not found";
inline constexpr std::string_view kDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr std::string_view kFieldTypeMismatch = "Type mismatch for field '%s'";
// Covers calculated blob fields too, though a blob field of the storage is supported.
inline constexpr std::string_view kFieldTypeUnsupported =
    "Field '%s' is of a type that has no field object";
inline constexpr std::string_view kFieldAccess = "Cannot access field '%s' as type %s";
inline constexpr std::string_view kInvalidInteger = "'%s' is not a valid integer value";
inline constexpr std::string_view kInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr std::string_view kInvalidBoolean = "'%s' is not a valid boolean value";
inline constexpr std::string_view kInvalidDateTime = "'%s' is not a valid date and time";
// The value fills the first place and the field name the second.
inline constexpr std::string_view kValueOutOfRange = "%s is not a valid value for field '%s'";
inline constexpr std::string_view kIndexNotFound = "Index '%s' not found";

// The text with each "%s" replaced by the next argument; surplus places stay.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args);

// Raises qm::EDatabaseError with the formatted text.
[[noreturn]] void DatabaseError(std::string_view pattern,
                                std::initializer_list<std::string_view> args = {});

}  // namespace qm::table
