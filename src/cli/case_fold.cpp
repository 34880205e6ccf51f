/*
 * Reduces UTF-8 text to a form in which search compares it. Each character is decoded, mapped to
 * its Windows-1252 byte and lowered, then replaced by plain letters or written back as UTF-8.
 * Whatever has no such byte is copied through as it stands. The result can be shorter or longer
 * than the input, so positions in one do not fit the other.
 */
#include "cli/case_fold.h"

#include <optional>

#include "engine/ansi_case.h"
#include "richtext/cp1252.h"
#include "richtext/utf8.h"

namespace qm::cli {
namespace {

// The letters a small Windows-1252 letter with an accent is read as; empty
// for a character that keeps its form.
std::string_view BaseLetters(unsigned char small) {
    // Expects a byte that is already in lower case; an accented capital such as 0xC0 would find no
    // entry.
    switch (small) {
        case 0x9A:
            return "s";
        case 0x9C:
            return "oe";
        case 0x9E:
            return "z";
        case 0xDF:
            return "ss";
        case 0xE6:
            return "ae";
        case 0xE7:
            return "c";
        case 0xF0:
            return "d";
        case 0xF1:
            return "n";
        case 0xF8:
            return "o";
        case 0xFE:
            return "th";
        case 0xFD:
        case 0xFF:
            return "y";
        default:
            break;
    }
    if (small >= 0xE0 && small <= 0xE5)
        return "a";
    if (small >= 0xE8 && small <= 0xEB)
        return "e";
    if (small >= 0xEC && small <= 0xEF)
        return "i";
    if (small >= 0xF2 && small <= 0xF6)
        return "o";
    if (small >= 0xF9 && small <= 0xFC)
        return "u";
    return {};
}

}  // namespace

std::string FoldForSearch(std::string_view utf8) {
    std::string folded;
    folded.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const std::optional<char32_t> code_point = richtext::NextUtf8(utf8, pos);
        const std::optional<unsigned char> byte =
            code_point ? richtext::CodePointToCp1252(*code_point) : std::nullopt;
        if (!byte) {
            // NextUtf8 has moved pos on, so start to pos is exactly the stretch to copy.
            folded.append(utf8.substr(start, pos - start));
            continue;
        }
        // Lowering first lets one table serve both cases: "Ü" is byte 0xDC, becomes 0xFC and ends
        // as "u".
        const unsigned char small = engine::LowerAnsi(*byte);
        if (const std::string_view base = BaseLetters(small); !base.empty()) {
            folded += base;
        } else {
            richtext::AppendUtf8(folded, richtext::Cp1252ToCodePoint(small));
        }
    }
    return folded;
}

}  // namespace qm::cli
