/*
 * Converts between code points and UTF-8, one character at a time, with no state kept between
 * calls. Both directions share IsCharacter, so surrogates and values past U+10FFFF are neither
 * written nor read. AppendUtf8 replaces such a value, while NextUtf8 reports nothing and leaves
 * the choice to its caller.
 */
#include "richtext/utf8.h"

namespace qm::richtext {
namespace {

bool IsCharacter(char32_t code_point) {
    return code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF);
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t code_point) {
    if (!IsCharacter(code_point)) {
        code_point = kReplacementCharacter;
    }
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        // U+20AC gives E2 82 AC: the top 4 bits, then 6, then 6.
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code_point = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code_point = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code_point = lead & 0x07;
        smallest = 0x10000;
    } else {
        // A continuation byte or F8 to FF cannot start a sequence.
        ++pos;
        return std::nullopt;
    }
    // pos is below size(), so the subtraction cannot wrap.
    if (text.size() - pos < length) {
        ++pos;
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(byte)) {
            // Only the lead is passed, so the byte that broke the sequence is read again: E2 41
            // yields nothing, then 'A'.
            ++pos;
            return std::nullopt;
        }
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    // C0 80 would decode to 0, below 0x80, and ED A0 80 to the surrogate D800; both are refused.
    if (code_point < smallest || !IsCharacter(code_point)) {
        ++pos;
        return std::nullopt;
    }
    pos += length;
    return code_point;
}

}  // namespace qm::richtext
