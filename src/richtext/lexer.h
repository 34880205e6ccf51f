#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qm::richtext {

enum class TokenKind {
    kEnd,
    kGroupStart,
    kGroupEnd,
    // `\word` with an optional signed parameter.
    kControlWord,
    // `\` followed by one non-letter, e.g. `\~` or `\*`.
    kControlSymbol,
    // Literal bytes, including the escaped `\\`, `\{` and `\}`.
    kText,
    // One byte given as `\'hh`.
    kByte,
    // The payload of `\binN`.
    kBinary,
};

struct Token {
    TokenKind kind = TokenKind::kEnd;
    // Word name, literal bytes or binary payload; views into the input.
    std::string_view text;
    std::optional<std::int32_t> parameter;
    // The control symbol, or the byte of kByte.
    char symbol = 0;
};

// Splits RTF into tokens without allocating. Line breaks in the source carry
// no meaning and are dropped; parameters too large for 32 bits saturate.
// Malformed escapes (`\'` without two hex digits) are dropped.
class Lexer {
public:
    explicit Lexer(std::string_view input) : input_(input) {}

    Token Next();

private:
    Token ControlWord();
    std::optional<Token> HexByte();

    std::string_view input_;
    std::size_t pos_ = 0;
};

}  // namespace qm::richtext
