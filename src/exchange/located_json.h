#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/json_value.h"

namespace qm::exchange {

// A JSON text parsed with the places where the elements of its top-level
// arrays begin, so that a message about a record can say where it is.
struct LocatedJson {
    Json root;
    // For each array member of the top-level object, the byte offset of
    // each of its elements, in order.
    std::map<std::string, std::vector<std::size_t>, std::less<>> element_offsets;
};

// Raises the library's exceptions for text that is not JSON.
LocatedJson ParseLocatedJson(std::string_view text);

// "line 3, column 5" for byte offsets into a text; lines and columns count
// from 1, columns in bytes.
class TextPlaces {
public:
    explicit TextPlaces(std::string_view text);
    std::string Describe(std::size_t offset) const;

private:
    std::vector<std::size_t> line_starts_;
};

}  // namespace qm::exchange
