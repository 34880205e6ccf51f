#pragma once

#include <string>
#include <string_view>

namespace qm::document {

// Letter case as the program's lists and its title search see it: only the
// letters A to Z have a lower-case form.
std::string LowerAscii(std::string_view text);
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b);
bool LessIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace qm::document
