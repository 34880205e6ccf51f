/*
 * Holds the fields and indexes of the two tables as constant arrays, and translates a schema into
 * the engine's own definition. EngineDefinition walks a schema's fields first and its indexes
 * second; an index names its key fields as text, which FieldNumbers resolves to positions in the
 * same field list. The arrays are thus the one place where names, sizes and order are set, and a
 * change there reaches the built tables without further edits here.
 */
#include "document/document_schema.h"

#include <array>
#include <stdexcept>
#include <string>

#include "engine/field_descriptor.h"

namespace qm::document {
namespace {

using table::ftAutoInc;
using table::ftBlob;
using table::ftString;

// Position matters: a field's number is its place in this array counted from 1, so ID is 1, Source
// 4 and Title 6. Inserting or reordering entries renumbers the fields after them.
constexpr std::array kArticleFields{
    SchemaField{kFieldID, ftAutoInc, 0, true},
    SchemaField{kFieldCategory, ftString, kCategorySize, true},
    SchemaField{kFieldItem, ftBlob, 0, false},
    SchemaField{kFieldSource, ftString, 100, false},
    SchemaField{kFieldSourceURL, ftString, 250, false},
    SchemaField{kFieldTitle, ftString, 250, false},
};

// With these fields "Category;Source;Title" resolves to the numbers 2, 4 and 6. Options of 0 make
// the index ascending, case-sensitive and open to duplicate keys.
constexpr std::array kArticleIndexes{
    SchemaIndex{"", "ID", table::ixPrimary | table::ixUnique},
    SchemaIndex{kOrderIndex, "Category;Source;Title", 0},
};

constexpr std::array kTopicFields{
    SchemaField{kFieldID, ftAutoInc, 0, true},
    SchemaField{kFieldCategory, ftString, kCategorySize, true},
    SchemaField{kFieldLanguage, ftString, 50, false},
};

constexpr std::array kTopicIndexes{
    SchemaIndex{"", "ID", table::ixPrimary | table::ixUnique},
    SchemaIndex{kOrderIndex, "Category;Language", 0},
};

// The engine's type and subtype of the field types a document uses.
void SetEngineType(engine::FieldDescriptor& field, table::TFieldType type) {
    switch (type) {
        case ftAutoInc:
            field.Type = engine::kFieldInteger;
            field.Subtype = engine::kAutoIncSubtype;
            return;
        case ftString:
            field.Type = engine::kFieldString;
            return;
        case ftBlob:
            field.Type = engine::kFieldBlob;
            return;
        default:
            // A field type newly used in the arrays needs its own case above, otherwise building
            // the table definition throws.
            throw std::logic_error("document field of a type the schema does not use");
    }
}

std::vector<std::int16_t> FieldNumbers(const TableSchema& schema, std::string_view names) {
    std::vector<std::int16_t> numbers;
    while (!names.empty()) {
        // Without a further ";" find gives npos, which min turns into the remaining length, so the
        // last name is taken whole.
        const std::size_t end = std::min(names.find(';'), names.size());
        const std::string_view name = names.substr(0, end);
        for (std::size_t i = 0; i < schema.Fields.size(); ++i) {
            if (schema.Fields[i].Name == name)
                numbers.push_back(static_cast<std::int16_t>(i + 1));
        }
        // Skips the name and its ";". After the last name there is no separator, and min keeps the
        // step within the view, as remove_prefix past the end is undefined.
        names.remove_prefix(std::min(end + 1, names.size()));
    }
    return numbers;
}

engine::TIndexDefinition IndexDefinition(const TableSchema& schema, const SchemaIndex& index) {
    engine::TIndexDefinition definition;
    definition.Name = std::string(index.Name);
    definition.FieldNumbers = FieldNumbers(schema, index.Fields);
    definition.Unique = (index.Options & table::ixUnique) != 0;
    definition.Descending = (index.Options & table::ixDescending) != 0;
    definition.CaseInsensitive = (index.Options & table::ixCaseInsensitive) != 0;
    return definition;
}

}  // namespace

const TableSchema& ArticlesSchema() {
    // One object for the whole run: callers tell the tables apart by the address of this schema,
    // so hand it on by reference and never as a copy.
    static const TableSchema schema{"data.dat", "main", kArticleFields, kArticleIndexes};
    return schema;
}

const TableSchema& TopicsSchema() {
    static const TableSchema schema{"cat.dat", "index", kTopicFields, kTopicIndexes};
    return schema;
}

engine::TTableDefinition EngineDefinition(const TableSchema& schema) {
    engine::TTableDefinition definition;
    definition.Name = std::string(schema.TableName);
    definition.Exclusive = true;
    definition.InMemory = true;
    for (std::size_t i = 0; i < schema.Fields.size(); ++i) {
        const SchemaField& field = schema.Fields[i];
        engine::FieldDescriptor descriptor;
        descriptor.FieldNumber = static_cast<std::int16_t>(i + 1);
        descriptor.Name = std::string(field.Name);
        SetEngineType(descriptor, field.Type);
        // The engine keeps the size in one byte, so a declared size must not exceed 255; the
        // largest in the arrays is 250.
        descriptor.DeclaredSize = static_cast<std::uint8_t>(field.Size);
        descriptor.Required = field.Required ? 1 : 0;
        definition.Fields.push_back(descriptor);
    }
    for (const SchemaIndex& index : schema.Indexes) {
        // There is one primary slot, so a second index marked ixPrimary would replace the first.
        if ((index.Options & table::ixPrimary) != 0)
            definition.Primary = IndexDefinition(schema, index);
        else
            definition.Secondary.push_back(IndexDefinition(schema, index));
    }
    return definition;
}

}  // namespace qm::document
