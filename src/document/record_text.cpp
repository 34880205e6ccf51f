/*
 * Finds a table's field by name and reads its text from a record image.
 */
#include "document/record_text.h"

#include <algorithm>
#include <stdexcept>

#include "engine/field_codec.h"

namespace qm::document {

const engine::FieldDescriptor& FieldNamed(const engine::TDataCursor& cursor,
                                          std::string_view name) {
    const auto& fields = cursor.Fields();
    // The names are compared exactly, letter case included.
    const auto found = std::find_if(fields.begin(), fields.end(),
                                    [name](const auto& field) { return field.Name == name; });
    if (found == fields.end())
        throw std::logic_error("no field " + std::string(name));
    return *found;
}

std::string TextOf(const engine::FieldDescriptor& field, std::span<const std::uint8_t> record) {
    const std::optional<engine::FieldValue> value = engine::ReadFieldValue(field, record);
    // A null value and a value of another type than string both end in the empty text below.
    if (const auto* text = value ? std::get_if<std::string>(&*value) : nullptr)
        return *text;
    return {};
}

}  // namespace qm::document
