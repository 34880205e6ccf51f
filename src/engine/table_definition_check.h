#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_header.h"
#include "engine/field_descriptor.h"
#include "engine/index_descriptor.h"

namespace qm::engine {

// Everything a new table is made from.
struct TTableDefinition {
    std::string Name;
    std::uint16_t Language = 0;
    std::uint16_t SortOrder = 0;
    bool Exclusive = true;
    bool InMemory = true;
    bool Temporary = false;
    // Replace a table of the same name instead of refusing with 13060.
    bool Overwrite = false;
    std::vector<FieldDescriptor> Fields;
    // A primary index without fields makes a table without primary index.
    TIndexDefinition Primary;
    std::vector<TIndexDefinition> Secondary;
    std::uint32_t BlobBlockSize = DataHeader::kDefaultBlobBlockSize;
    std::string Description;
    std::string Password;
    bool Encrypted = false;
    std::uint16_t DefinitionMajorVersion = 1;
    std::uint16_t DefinitionMinorVersion = 0;
};

// A definition that passed the checks: fields with trimmed names, sizes
// and record offsets filled in, indexes as their descriptors.
struct TCheckedDefinition {
    std::vector<FieldDescriptor> Fields;
    TIndexDescriptor Primary;
    std::vector<TIndexDescriptor> Secondary;
};

inline constexpr std::size_t kMaxPasswordLength = 15;
inline constexpr std::size_t kMaxDefinedSecondaryIndexes = 32;
inline constexpr std::uint32_t kMinBlobBlockSize = 64;

// Runs the checks a definition must pass before any file is made, in this
// order, raising the first failure in the table's name: password (10015),
// language (15878), field count (9492), secondary index count (9487), blob
// block size (9498), each field (10038, 10000, 10006), then the indexes.
TCheckedDefinition CheckTableDefinition(const TTableDefinition& definition,
                                        std::string_view tableName);

// The password as the table keeps and compares it: without surrounding
// blanks.
std::string TrimmedPassword(std::string_view password);

}  // namespace qm::engine
