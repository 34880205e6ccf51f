#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm::engine {

// Names, passwords and keywords are compared with their surrounding spaces
// ignored, because the files pad them with spaces or zeros.
std::string_view TrimSpaces(std::string_view text);

// How field names compare: trimmed, then upper-cased by the code page's rules.
std::string UpperTrimmedName(std::string_view name);

// Letters, the underscore and the code page's upper half may start a field name.
bool ValidFirstNameCharacter(std::uint8_t c);

}  // namespace qm::engine
