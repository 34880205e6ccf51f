/*
 * Folds A to Z byte by byte and compares texts by their folded form. Other bytes take part
 * unchanged, and the locale plays no role.
 */
#include "document/text_case.h"

#include <algorithm>

namespace qm::document {
namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

}  // namespace

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return LowerAscii(a) == LowerAscii(b);
}

bool LessIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Compared as unsigned so that bytes from 0x80 up sort after ASCII; as a signed char, 0xE9
    // would be -23 and sort before 'a'.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(Lower(x)) < static_cast<unsigned char>(Lower(y));
    });
}

}  // namespace qm::document
