#pragma once

#include <span>
#include <string_view>

#include "engine/table_definition_check.h"
#include "table/field_type.h"
#include "table/index_defs.h"

namespace qm::document {

// The two tables a document is made of, as the program defines them at every
// start. Everything that builds, fills or checks a document table takes its
// fields and indexes from here.

struct SchemaField {
    std::string_view Name;
    table::TFieldType Type;
    int Size;
    bool Required;
};

struct SchemaIndex {
    std::string_view Name;
    // Key field names joined with ";".
    std::string_view Fields;
    table::TIndexOptions Options;
};

struct TableSchema {
    std::string_view TableName;
    // The name of the collection stream that holds the table's image.
    std::string_view StreamName;
    std::span<const SchemaField> Fields;
    std::span<const SchemaIndex> Indexes;
};

inline constexpr std::string_view kMemoryDatabase = "Memory";
// The index both tables are used in, and the one topics are listed by.
inline constexpr std::string_view kOrderIndex = "index";
// Field names of the master-detail link and of the values the program edits.
inline constexpr std::string_view kFieldID = "ID";
inline constexpr std::string_view kFieldCategory = "Category";
inline constexpr std::string_view kFieldItem = "Item";
inline constexpr std::string_view kFieldSource = "Source";
inline constexpr std::string_view kFieldSourceURL = "SourceURL";
inline constexpr std::string_view kFieldTitle = "Title";
inline constexpr std::string_view kFieldLanguage = "Language";
inline constexpr int kCategorySize = 50;

// Articles: "data.dat", kept in the stream "main".
const TableSchema& ArticlesSchema();
// Topics: "cat.dat", kept in the stream "index".
const TableSchema& TopicsSchema();

// The table as the engine builds it: descriptors and index definitions in
// the engine's terms, in-memory and exclusive.
engine::TTableDefinition EngineDefinition(const TableSchema& schema);

}  // namespace qm::document
