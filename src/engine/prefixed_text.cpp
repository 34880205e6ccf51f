/*
 * Packs text into fixed-width fields and unpacks it, checking the stored length against the field
 * before reading any characters.
 */
#include "engine/prefixed_text.h"

#include <algorithm>
#include <cstring>

namespace qm::engine {

void StorePrefixedText(std::uint8_t* field, std::size_t width, std::string_view text) {
    std::memset(field, 0, width);
    if (width == 0)
        return;
    // A field 11 wide holds up to 10 characters; one 300 wide still stops at 255, the largest
    // length a byte can state.
    const std::size_t length = std::min({text.size(), width - 1, std::size_t{255}});
    field[0] = static_cast<std::uint8_t>(length);
    std::memcpy(field + 1, text.data(), length);
}

std::optional<std::string> LoadPrefixedText(const std::uint8_t* field, std::size_t width) {
    if (width == 0)
        return std::nullopt;
    const std::size_t length = field[0];
    if (length > width - 1)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(field + 1), length);
}

}  // namespace qm::engine
