#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm::richtext {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Appends the UTF-8 form of a code point; surrogates and values past U+10FFFF
// are not characters and are written as U+FFFD.
void AppendUtf8(std::string& out, char32_t code_point);

// Decodes the code point that starts at `pos` and moves `pos` past it. A
// malformed, overlong or truncated sequence yields nothing and moves `pos` by
// one byte, so a caller can report the exact offset or substitute and go on.
// `pos` must be below text.size().
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& pos);

}  // namespace qm::richtext
