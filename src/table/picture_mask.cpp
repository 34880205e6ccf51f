/*
 * Matches in a single pass without backtracking: each mask character uses up one text character
 * until a '*' accepts the rest.
 */
#include "table/picture_mask.h"

namespace qm::table {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool MatchesOne(char c, char maskChar) {
    switch (maskChar) {
        case '#':
            return IsDigit(c);
        case '?':
            return IsLetter(c);
        case '@':
            return true;
        default:
            return c == maskChar;
    }
}

}  // namespace

bool MatchesPictureMask(std::string_view text, std::string_view mask) {
    std::size_t at = 0;
    for (const char maskChar : mask) {
        if (maskChar == '*') {
            return true;
        }
        // The end test comes first, so text[at] is not read past the end; "1" fails against "##"
        // here.
        if (at == text.size() || !MatchesOne(text[at], maskChar)) {
            return false;
        }
        ++at;
    }
    // Leftover text fails, as "123" does against "##".
    return at == text.size();
}

}  // namespace qm::table
