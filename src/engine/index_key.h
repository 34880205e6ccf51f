#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_descriptor.h"

namespace qm::engine {

// Key images: fixed-length byte strings built from records so that
// comparing them as unsigned bytes gives the order of their index. Only the
// engine's built-in byte ordering (language 0) is supported.

inline constexpr std::size_t kMaxKeyPartsLength = 524;
inline constexpr std::size_t kAutoIncTailLength = 4;
inline constexpr std::size_t kMaxKeyLength = kMaxKeyPartsLength + kAutoIncTailLength;
inline constexpr std::size_t kRecordStateKeyLength = 5;

// Whether keys of a table with this language identifier can be built and
// compared here. Only 0, plain byte order, is.
bool LanguageSupported(std::uint16_t language);

// Bytes a key field takes in a key image: its presence byte and its value.
std::size_t KeyPartLength(const FieldDescriptor& field);

// The key length of an index over `keyFields`: their parts plus the
// auto-increment tail on an index that is not unique. Raises 12292 for a
// blob key field and 10026 when the parts add up to 0 or more than
// kMaxKeyPartsLength, naming the index and the table.
std::size_t CheckedKeyLength(std::span<const FieldDescriptor> keyFields, bool unique,
                             std::string_view indexName, std::string_view tableName);

// How one index builds keys from records.
struct KeyDefinition {
    std::string TableName;
    std::string IndexName;
    // The key fields' descriptors, in key order.
    std::vector<FieldDescriptor> Fields;
    // Per-field descending flags, one per key field.
    std::vector<std::uint8_t> FieldDescending;
    bool Descending = false;
    bool CaseInsensitive = false;
    bool Unique = false;
    // Size of the records keys are built from.
    std::size_t RecordSize = 0;
    std::size_t KeyLength = 0;
};

// Checks the key fields (12292, 10026) and that every key field has sizes
// its type allows and lies inside a record of `recordSize` (8961 otherwise),
// and computes the key length.
KeyDefinition MakeKeyDefinition(std::string tableName, std::string indexName,
                                std::vector<FieldDescriptor> keyFields,
                                std::vector<std::uint8_t> fieldDescending, bool descending,
                                bool caseInsensitive, bool unique, std::size_t recordSize);

// Builds the key of `record` into `key` (KeyLength bytes). Raises 8962 when
// the record or key buffer is smaller than the definition needs.
void BuildKey(const KeyDefinition& definition, std::span<const std::uint8_t> record,
              std::span<std::uint8_t> key);
std::vector<std::uint8_t> BuildKey(const KeyDefinition& definition,
                                   std::span<const std::uint8_t> record);

// The key of a record built in place, for the edits that build a key for
// every index of a record and are done with it at once.
class TKeyImage {
public:
    TKeyImage(const KeyDefinition& definition, std::span<const std::uint8_t> record)
        : length_(definition.KeyLength) {
        BuildKey(definition, record, bytes_);
    }
    const std::uint8_t* Data() const { return bytes_.data(); }
    bool operator==(const TKeyImage& other) const {
        return length_ == other.length_ && std::memcmp(Data(), other.Data(), length_) == 0;
    }

private:
    std::array<std::uint8_t, kMaxKeyLength> bytes_;
    std::size_t length_;
};

// The record-state key: status byte, then the auto-increment value.
std::array<std::uint8_t, kRecordStateKeyLength> RecordStateKey(std::uint8_t status,
                                                               std::int32_t autoIncValue);
// The auto-increment value in a record-state key.
std::int32_t RecordStateKeyValue(const std::uint8_t* key);
// The record-state key of a record image. Raises 8962 when `record` is
// shorter than a record header.
std::array<std::uint8_t, kRecordStateKeyLength> BuildRecordStateKey(
    std::span<const std::uint8_t> record);

// -1, 0 or +1: the order of `a` relative to `b` over their first `length`
// bytes (fewer when either is shorter), reversed for a descending index.
inline int CompareKeys(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                       std::size_t length, bool descending) {
    const std::size_t count = std::min({length, a.size(), b.size()});
    const int order = count == 0 ? 0 : std::memcmp(a.data(), b.data(), count);
    const int sign = (order > 0) - (order < 0);
    return descending ? -sign : sign;
}

// Bytes the first `fieldCount` key fields take; where a partial key is
// padded from.
std::size_t LeadingPartsLength(const KeyDefinition& definition, std::size_t fieldCount);

// Overwrite a key from byte `from` to its end with the lowest or highest
// possible values, turning a partial key into a range bound.
void PadKeyLow(std::span<std::uint8_t> key, std::size_t from);
void PadKeyHigh(std::span<std::uint8_t> key, std::size_t from);
std::vector<std::uint8_t> LowestKey(std::size_t length);
std::vector<std::uint8_t> HighestKey(std::size_t length);

}  // namespace qm::engine
