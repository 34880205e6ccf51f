#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_descriptor.h"

namespace qm::engine {

inline constexpr std::size_t kIndexDescriptorSize = 120;
inline constexpr std::size_t kMaxIndexNameLength = 30;
inline constexpr int kMaxKeyFields = 16;

enum class TKeyCompression : std::uint8_t { None = 0, Leading = 1, Trailing = 2, Both = 3 };

// One index of a table as the index header stores it. Byte 95 and the
// reserved tail carry nothing and are written as zero.
struct TIndexDescriptor {
    std::string Name;
    std::uint16_t KeyLength = 0;
    bool Descending = false;
    bool CaseInsensitive = false;
    bool Unique = false;
    std::uint8_t Compression = 0;
    std::uint8_t FieldCount = 0;
    std::array<bool, kMaxKeyFields> FieldDescending{};
    std::array<std::int16_t, kMaxKeyFields> FieldNumbers{};
    std::int32_t RootPage = 0;
    std::int32_t FreePage = 0;

    void EncodeTo(std::span<std::uint8_t, kIndexDescriptorSize> out) const;
    // Never fails: a name whose length byte overruns its field reads as
    // empty, and the header checks judge the rest.
    static TIndexDescriptor DecodeFrom(std::span<const std::uint8_t, kIndexDescriptorSize> in);

    friend bool operator==(const TIndexDescriptor&, const TIndexDescriptor&) = default;
};

// Whether two descriptors define the same index: name (as index names
// compare), key length, order, fields and flags. Root and free-page links
// belong to a file and are not compared.
bool SameIndexDefinition(const TIndexDescriptor& a, const TIndexDescriptor& b);

// An index as a new table's definition names it.
struct TIndexDefinition {
    std::string Name;
    std::vector<std::int16_t> FieldNumbers;
    bool Descending = false;
    bool CaseInsensitive = false;
    bool Unique = false;
    std::uint8_t Compression = 0;
};

// Checks a definition against the new table's fields and turns it into the
// descriptor to store. The primary index loses its name and is unique; a
// secondary name must be usable and new among `earlierNames` (10010,
// 10022, 10027); more than 16 fields raise 9487; every field must exist
// (10023) and not be a blob (12292), and the key must have a size (10026).
// A primary definition without fields gives an all-zero descriptor.
TIndexDescriptor CompleteIndexDescriptor(const TIndexDefinition& definition, bool primary,
                                         std::span<const FieldDescriptor> fields,
                                         std::span<const std::string> earlierNames,
                                         std::string_view tableName);

// The field of `fields` with this field number; nullptr when none has it.
const FieldDescriptor* FieldNumbered(std::span<const FieldDescriptor> fields, std::int16_t number);

// Raises 10010, 10022 or 10027 when `name` cannot name another secondary
// index beside `earlierNames`.
void CheckSecondaryIndexName(std::string_view name, std::span<const std::string> earlierNames,
                             std::string_view tableName);

// Index names are compared trimmed and ignoring case (in the 8-bit code page
// the engine uses); a secondary index name starts as a field name does.
bool SameIndexName(std::string_view a, std::string_view b);
bool ValidIndexNameStart(std::string_view name);

}  // namespace qm::engine
