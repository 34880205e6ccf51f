#pragma once

#include <optional>
#include <string_view>

#include "richtext/document.h"

namespace qm::richtext {

// The RTF control word of each border style, both ways. Styles the model does
// not name (the many thick-thin combinations) read as a single line.
std::optional<BorderStyle> BorderStyleFromWord(std::string_view word);
std::string_view BorderStyleWord(BorderStyle style);

}  // namespace qm::richtext
