#pragma once

#include <string_view>

namespace qm::table {

// Whether a text matches a picture mask, character by character: '#' a
// digit, '?' a letter, '@' any character, '*' any rest (also none); every
// other mask character stands for itself. The text must be used up.
bool MatchesPictureMask(std::string_view text, std::string_view mask);

}  // namespace qm::table
