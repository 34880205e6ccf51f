#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "document/document_schema.h"

namespace qm::exchange {

// A value the tables cannot hold as given; the message says why.
class FieldValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Windows-1252 bytes of UTF-8 text; refuses text that is not valid
// UTF-8 or holds a character the code page lacks, naming the character.
std::string EncodedText(std::string_view utf8);

// The bytes a string field of the schema stores for the UTF-8 `value`. The
// table would cut a value at a zero character or at its declared size, so
// such values are refused rather than stored in part.
std::string FieldValue(std::string_view utf8, const document::TableSchema& schema,
                       std::string_view field);

}  // namespace qm::exchange
