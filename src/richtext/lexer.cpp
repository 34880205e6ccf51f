/*
 * Cuts RTF into tokens, one for each call of Next, which picks the token kind from the first
 * character and leaves control words and hex escapes to its two helpers. All three move the shared
 * pos_ forward and never back, so a finished lexer keeps returning kEnd. Token text is a view into
 * the input, whose buffer must outlive the tokens.
 */
#include "richtext/lexer.h"

#include <algorithm>
#include <limits>

namespace qm::richtext {
namespace {

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

Token MakeToken(TokenKind kind, std::string_view text = {}, char symbol = 0) {
    Token token;
    token.kind = kind;
    token.text = text;
    token.symbol = symbol;
    return token;
}

bool EndsText(char c) {
    return c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n';
}

}  // namespace

Token Lexer::Next() {
    for (;;) {
        while (pos_ < input_.size() && (input_[pos_] == '\r' || input_[pos_] == '\n')) {
            ++pos_;
        }
        if (pos_ >= input_.size()) {
            return {};
        }
        const char c = input_[pos_];
        if (c == '{' || c == '}') {
            ++pos_;
            return MakeToken(c == '{' ? TokenKind::kGroupStart : TokenKind::kGroupEnd);
        }
        if (c != '\\') {
            const std::size_t start = pos_;
            while (pos_ < input_.size() && !EndsText(input_[pos_])) {
                ++pos_;
            }
            // Never empty: the first character is known not to end text, so each pass moves on.
            return MakeToken(TokenKind::kText, input_.substr(start, pos_ - start));
        }
        ++pos_;
        if (pos_ >= input_.size()) {
            return {};
        }
        const char next = input_[pos_];
        if (IsLetter(next)) {
            return ControlWord();
        }
        ++pos_;
        if (next == '\\' || next == '{' || next == '}') {
            // An escaped character is a token of its own, so "a\{b" arrives as three text tokens.
            return MakeToken(TokenKind::kText, input_.substr(pos_ - 1, 1));
        }
        if (next != '\'') {
            // A line break right after a backslash also ends up here as a symbol, unlike a bare
            // one, which is skipped above.
            return MakeToken(TokenKind::kControlSymbol, {}, next);
        }
        // On failure the loop goes on after the digits already read: \'4g drops the 4 and
        // continues with "g" as text.
        if (auto byte = HexByte()) {
            return *byte;
        }
    }
}

Token Lexer::ControlWord() {
    const std::size_t start = pos_;
    while (pos_ < input_.size() && IsLetter(input_[pos_])) {
        ++pos_;
    }
    Token token = MakeToken(TokenKind::kControlWord, input_.substr(start, pos_ - start));
    // A minus belongs to the parameter only if a digit follows: \li-360 has the parameter -360,
    // while \b-x is the word "b" and then the text "-x".
    const bool negative =
        pos_ + 1 < input_.size() && input_[pos_] == '-' && IsDigit(input_[pos_ + 1]);
    if (negative) {
        ++pos_;
    }
    if (pos_ < input_.size() && IsDigit(input_[pos_])) {
        constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
        std::int64_t value = 0;
        for (; pos_ < input_.size() && IsDigit(input_[pos_]); ++pos_) {
            // Past the limit digits are still consumed but no longer added, so they do not turn
            // into text and the 64-bit value cannot overflow. 99999999999 stops growing at
            // 9999999999 and is then cut to 2147483647.
            if (value <= kLimit) {
                value = value * 10 + (input_[pos_] - '0');
            }
        }
        if (value > kLimit) {
            value = kLimit;
        }
        token.parameter = static_cast<std::int32_t>(negative ? -value : value);
    }
    // Just one blank belongs to the control word; a second one is text. For \bin this must happen
    // before the payload is taken.
    if (pos_ < input_.size() && input_[pos_] == ' ') {
        ++pos_;
    }
    if (token.text == "bin") {
        const std::size_t length = token.parameter && *token.parameter > 0
                                       ? static_cast<std::size_t>(*token.parameter)
                                       : 0;
        // The payload is taken raw, so braces and backslashes in it open or end nothing. If the
        // input is too short, the rest is used: \bin10 with three bytes left gives three.
        const std::size_t available = std::min(length, input_.size() - pos_);
        token = MakeToken(TokenKind::kBinary, input_.substr(pos_, available));
        pos_ += available;
    }
    return token;
}

std::optional<Token> Lexer::HexByte() {
    int value = 0;
    for (int i = 0; i < 2; ++i) {
        const int digit = pos_ < input_.size() ? HexValue(input_[pos_]) : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + digit;
        ++pos_;
    }
    // For \'e9 this is 14 * 16 + 9 = 233. Where char is signed the symbol is then negative, so
    // readers need to go through unsigned char.
    return MakeToken(TokenKind::kByte, {}, static_cast<char>(value));
}

}  // namespace qm::richtext
