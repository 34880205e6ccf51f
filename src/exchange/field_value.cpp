/*
 * Converts UTF-8 input to the bytes a table field stores, or throws with the reason it cannot. The
 * checks run in order: encoding first, then zero characters, then the declared size, which is
 * measured on the encoded bytes.
 */
#include "exchange/field_value.h"

#include <cstdio>
#include <optional>

#include "richtext/cp1252.h"

namespace qm::exchange {
namespace {

std::string CodePointName(char32_t code_point) {
    char name[16];
    // At least four hex digits, so a zero character reads U+0000; the longest code point,
    // U+10FFFF, fits the buffer.
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
    return name;
}

std::size_t DeclaredSize(const document::TableSchema& schema, std::string_view field) {
    for (const document::SchemaField& candidate : schema.Fields) {
        if (candidate.Name == field) {
            return static_cast<std::size_t>(candidate.Size);
        }
    }
    // A wrong field name is a programming error, so it is not a FieldValueError and handlers for
    // bad values let it pass.
    throw std::logic_error("field missing from the document schema");
}

}  // namespace

std::string EncodedText(std::string_view utf8) {
    richtext::Cp1252EncodeError error;
    std::optional<std::string> bytes = richtext::Utf8ToCp1252(utf8, &error);
    if (!bytes) {
        // Without a code point in the error, the input itself was malformed.
        throw FieldValueError(error.code_point ? "character " + CodePointName(*error.code_point) +
                                                     " cannot be stored"
                                               : std::string("not valid UTF-8"));
    }
    return std::move(*bytes);
}

std::string FieldValue(std::string_view utf8, const document::TableSchema& schema,
                       std::string_view field) {
    std::string bytes = EncodedText(utf8);
    if (bytes.find('\0') != std::string::npos) {
        throw FieldValueError("character U+0000 cannot be stored");
    }
    const std::size_t size = DeclaredSize(schema, field);
    // Windows-1252 has one byte per character, so the byte count can be reported as characters; a
    // value exactly `size` long is accepted.
    if (bytes.size() > size) {
        throw FieldValueError(std::to_string(bytes.size()) + " characters, at most " +
                              std::to_string(size) + " can be stored");
    }
    return bytes;
}

}  // namespace qm::exchange
