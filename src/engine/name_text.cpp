/*
 * Brings names to a comparable form and tests which characters may start one.
 */
#include "engine/name_text.h"

#include "engine/ansi_case.h"

namespace qm::engine {

std::string_view TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    // Empty or all-space text ends here; substr would throw when given npos as its start.
    if (first == std::string_view::npos)
        return {};
    // Two spaces, "ab" and one space give first 2 and last 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string UpperTrimmedName(std::string_view name) {
    std::string upper(TrimSpaces(name));
    UpperAnsiInPlace(upper);
    return upper;
}

bool ValidFirstNameCharacter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 129 && c <= 254);
}

}  // namespace qm::engine
