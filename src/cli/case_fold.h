#pragma once

#include <string>
#include <string_view>

namespace qm::cli {

// UTF-8 text with every letter that Windows-1252 holds in lower case, as
// the tables' own case rules map it; other characters and malformed bytes
// stay as they are. Searching compares folded texts.
std::string FoldCase(std::string_view utf8);

}  // namespace qm::cli
