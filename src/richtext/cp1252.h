#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qm::richtext {

// Windows-1252, the 8-bit code page of all text stored in documents.
//
// Decoding is total: the five bytes the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) decode to the C1 controls of the same value, so
// decoding and encoding again gives back every byte string unchanged.
// Encoding never substitutes: a character without a byte is reported.

char32_t Cp1252ToCodePoint(unsigned char byte);
std::optional<unsigned char> CodePointToCp1252(char32_t code_point);

std::string Cp1252ToUtf8(std::string_view bytes);

struct Cp1252EncodeError {
    // Byte offset in the UTF-8 input of the first character that has no byte.
    std::size_t offset = 0;
    // That character; empty when the input is not valid UTF-8 there.
    std::optional<char32_t> code_point;
};

// Empty when some character cannot be encoded; `error`, if given, then says
// which one.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8, Cp1252EncodeError* error = nullptr);

}  // namespace qm::richtext
