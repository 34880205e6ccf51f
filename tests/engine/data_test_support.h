#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "engine/field_descriptor.h"

namespace qm::engine::testing {

// The engine error code `action` raises; 0 when it raises none.
template <typename Action>
std::uint16_t RaisedCode(Action&& action) {
    try {
        action();
    } catch (const EEngineError& e) {
        return e.ErrorCode();
    }
    return 0;
}

inline FieldDescriptor MakeField(std::int16_t number, std::string name, std::uint8_t type,
                                 std::uint8_t declaredSize = 0, std::uint8_t subtype = 0,
                                 bool required = false) {
    FieldDescriptor field;
    field.FieldNumber = number;
    field.Name = std::move(name);
    field.Type = type;
    field.Subtype = subtype;
    field.DeclaredSize = declaredSize;
    field.Required = required ? 1 : 0;
    return field;
}

// The document's two tables, laid out as table creation lays them out.
inline std::vector<FieldDescriptor> ArticleFields() {
    std::vector<FieldDescriptor> fields = {
        MakeField(1, "ID", kFieldInteger, 0, kAutoIncSubtype, true),
        MakeField(2, "Category", kFieldString, 50, 0, true),
        MakeField(3, "Item", kFieldBlob),
        MakeField(4, "Source", kFieldString, 100),
        MakeField(5, "SourceURL", kFieldString, 250),
        MakeField(6, "Title", kFieldString, 250),
    };
    LayOutFieldAreas(fields);
    return fields;
}

inline std::vector<FieldDescriptor> TopicFields() {
    std::vector<FieldDescriptor> fields = {
        MakeField(1, "ID", kFieldInteger, 0, kAutoIncSubtype, true),
        MakeField(2, "Category", kFieldString, 50, 0, true),
        MakeField(3, "Language", kFieldString, 50),
    };
    LayOutFieldAreas(fields);
    return fields;
}

}  // namespace qm::engine::testing
