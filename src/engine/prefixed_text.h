#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm::engine {

// Names and texts in file headers and descriptors: a length byte, the
// characters, and zeros to the end of a field `width` bytes wide (length
// byte included). Text longer than width - 1 is cut.
void StorePrefixedText(std::uint8_t* field, std::size_t width, std::string_view text);

// Nothing when the length byte claims more characters than the field holds.
std::optional<std::string> LoadPrefixedText(const std::uint8_t* field, std::size_t width);

}  // namespace qm::engine
