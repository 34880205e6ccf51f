#pragma once

#include <string>
#include <string_view>

namespace qm::cli {

// UTF-8 text as searching compares it: every letter that Windows-1252
// holds in lower case, as the tables' own case rules map it, and without
// its accent ("Über" and "uber" fold alike; æ, œ, ß and þ become two
// letters). Other characters and malformed bytes stay as they are.
std::string FoldForSearch(std::string_view utf8);

}  // namespace qm::cli
