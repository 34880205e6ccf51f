/*
 * Converts text between Windows-1252 and UTF-8, one character at a time through code points. Both
 * directions share one table for bytes 0x80 to 0x9F, which keeps them exact inverses. Decoding
 * accepts every byte, while encoding stops at the first character it cannot represent.
 */
#include "richtext/cp1252.h"

#include <algorithm>

#include "richtext/utf8.h"

namespace qm::richtext {
namespace {

// Code points of bytes 0x80 to 0x9F; everything else maps to itself.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        return kHighControls[byte - 0x80];
    }
    return byte;
}

std::optional<unsigned char> CodePointToCp1252(char32_t code_point) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
        return static_cast<unsigned char>(code_point);
    }
    // U+20AC is found at index 0 and gives 0x80. U+0081 is found at index 1 and gives 0x81, but
    // U+0080 is not in the table and has no byte.
    for (unsigned i = 0; i < 32; ++i) {
        if (kHighControls[i] == code_point) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Stored text is mostly ASCII, which is the same in both; it is copied
    // a run at a time.
    std::size_t at = 0;
    while (at < bytes.size()) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative and never
        // end the run.
        const std::size_t run_end =
            std::find_if(bytes.begin() + at, bytes.end(),
                         [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }) -
            bytes.begin();
        out.append(bytes.substr(at, run_end - at));
        if (run_end < bytes.size()) {
            AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(bytes[run_end])));
        }
        // Steps over the byte just converted. When the run reached the end, this goes one past the
        // size, which ends the loop.
        at = run_end + 1;
    }
    return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8, Cp1252EncodeError* error) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        // NextUtf8 moves pos on, so the character's start is kept for the error.
        const std::size_t start = pos;
        const auto code_point = NextUtf8(utf8, pos);
        const auto byte = code_point ? CodePointToCp1252(*code_point) : std::nullopt;
        if (!byte) {
            if (error != nullptr) {
                *error = {start, code_point};
            }
            return std::nullopt;
        }
        out += static_cast<char>(*byte);
    }
    return out;
}

}  // namespace qm::richtext
