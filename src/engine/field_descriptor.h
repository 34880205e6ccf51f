#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qm::engine {

// Engine field type codes as stored in a descriptor. Codes 13 and up, and 0,
// have no value semantics of their own: they hold raw bytes.
enum EngineFieldType : std::uint8_t {
    kFieldInvalid = 0,
    kFieldString = 1,
    kFieldDate = 2,
    kFieldBlob = 3,
    kFieldBoolean = 4,
    kFieldSmallInt = 5,
    kFieldInteger = 6,
    kFieldFloat = 7,
    kFieldBcd = 8,
    kFieldBytes = 9,
    kFieldTime = 10,
    kFieldTimestamp = 11,
    kFieldWord = 12,
    kFieldRaw4 = 13,
    kFieldRaw10 = 14,
    kFieldSizedRaw = 15,
};

// An integer field with this subtype is the table's auto-increment field.
inline constexpr std::uint8_t kAutoIncSubtype = 29;
inline constexpr std::uint8_t kMaxDeclaredSize = 250;

// Case rules for string fields, applied when a value is stored.
enum StringCaseRule : std::uint8_t { kCaseKeep = 0, kCaseLower = 1, kCaseUpper = 2 };

// Whether the type is sized by its descriptor (1, 9 and 15) rather than fixed.
bool TakesDeclaredSize(std::uint8_t type);
// Bytes the value takes in a record, presence byte not counted.
std::uint8_t PhysicalSizeFor(std::uint8_t type, std::uint8_t declaredSize);

// One field's definition: 768 bytes in the data file, descriptor n at
// DescriptorOffset(n).
struct FieldDescriptor {
    static constexpr std::size_t kSize = 768;
    static constexpr std::size_t kNameWidth = 31;
    static constexpr std::size_t kTextWidth = 51;
    static constexpr std::size_t kMaxNameLength = kNameWidth - 1;

    std::int16_t FieldNumber = 0;
    std::string Name;
    std::string Description;
    std::uint8_t Type = kFieldInvalid;
    std::uint8_t Subtype = 0;
    std::uint8_t DeclaredSize = 0;
    std::uint8_t DeclaredDecimals = 0;
    std::uint8_t PhysicalSize = 0;
    std::uint8_t PhysicalDecimals = 0;
    // Offset of the field's presence byte in the record (5 and no presence
    // byte for the auto-increment field; 0 when the field has no storage).
    std::uint16_t Offset = 0;
    std::uint8_t Required = 0;
    std::uint8_t CaseRule = kCaseKeep;
    std::string MinValue;
    std::string MaxValue;
    std::string DefaultValue;
    std::uint8_t NoStorage = 0;

    bool IsAutoInc() const { return Type == kFieldInteger && Subtype == kAutoIncSubtype; }
    // Whether the field has an area (presence byte and value) of its own.
    bool HasArea() const { return !IsAutoInc() && NoStorage == 0; }
    // Presence byte plus value.
    std::int32_t AreaSize() const { return HasArea() ? PhysicalSize + 1 : 0; }
    // Whether the declared and physical sizes are ones the type can have;
    // value codecs rely on it.
    bool HasConsistentSizes() const;

    void EncodeTo(std::span<std::uint8_t, kSize> out) const;
    // False when `in` is shorter than a descriptor or a text's length byte
    // overruns its field.
    bool DecodeFrom(std::span<const std::uint8_t> in);
};

// Completes physical sizes, decimals and area offsets of a new table's
// fields in order and returns the record size they add up to (which may
// exceed what a record can hold; the caller checks).
std::int64_t LayOutFieldAreas(std::span<FieldDescriptor> fields);
// The record size the fields' areas add up to, record header included.
std::int64_t RecordSizeOf(std::span<const FieldDescriptor> fields);

}  // namespace qm::engine
