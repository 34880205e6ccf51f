#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/blob_slot.h"
#include "engine/field_descriptor.h"

namespace qm::engine {

// A field value as the table layer reads and writes it. The alternative a
// field takes follows its engine type:
//   string                 std::string
//   boolean                bool
//   small integer          std::int16_t
//   word                   std::uint16_t
//   integer, date, time    std::int32_t (dates: day number with 0001-01-01
//                          as day 1; times: milliseconds since midnight)
//   BCD                    std::int64_t, the value times 10,000
//   float, timestamp       double (timestamps: day number * 86,400,000 +
//                          milliseconds)
//   bytes and raw types    std::vector<std::uint8_t>
// Blob fields hold a BlobSlot and have functions of their own.
using FieldValue = std::variant<std::string, bool, std::int16_t, std::uint16_t, std::int32_t,
                                std::int64_t, double, std::vector<std::uint8_t>>;

// Functions below raise 8962 when the field's area does not lie inside
// `record` or its sizes do not suit its type, and 9985 (naming the field)
// when a value's alternative does not suit the field's type.

// The auto-increment field is never null; a field without storage always is.
bool IsFieldNull(const FieldDescriptor& field, std::span<const std::uint8_t> record);

// Nothing for a null field.
std::optional<FieldValue> ReadFieldValue(const FieldDescriptor& field,
                                         std::span<const std::uint8_t> record);

// Stores a value by the storage rules: strings lose trailing spaces, follow
// the field's case rule, are cut to fit and are null when empty; booleans
// are 0 or 1; BCD values are rounded to the declared decimals; the
// auto-increment field's value goes to the record header. A field without
// storage ignores the value.
void WriteFieldValue(const FieldDescriptor& field, std::span<std::uint8_t> record,
                     const FieldValue& value);

// Makes the field null: presence byte and value zeroed, except that a blob
// keeps its stamp and the auto-increment field keeps its value.
void ClearFieldValue(const FieldDescriptor& field, std::span<std::uint8_t> record);

// The slot of a blob field, whether or not the field is null.
BlobSlot ReadBlobSlot(const FieldDescriptor& field, std::span<const std::uint8_t> record);
// Present when the slot refers to a stored value, or to a pending value
// whose length, `pendingLength`, is above 0.
void WriteBlobSlot(const FieldDescriptor& field, std::span<std::uint8_t> record,
                   const BlobSlot& slot, std::int64_t pendingLength);

}  // namespace qm::engine
