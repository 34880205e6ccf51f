/*
 * Checks how RTF source is cut into tokens. A helper runs the lexer to its end and writes every
 * token as a short tagged string, and each case compares the whole list. The cases cover ordinary
 * words and groups, then the places where input is cut short, malformed or out of range.
 */
#include "richtext/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::richtext {
namespace {

// Tokens as short strings, so a whole stream compares at once.
std::vector<std::string> Lex(std::string_view input) {
    Lexer lexer(input);
    std::vector<std::string> tokens;
    // The end token only stops the loop and is not recorded, so empty input gives an empty list.
    for (Token t = lexer.Next(); t.kind != TokenKind::kEnd; t = lexer.Next()) {
        switch (t.kind) {
            case TokenKind::kGroupStart:
                tokens.push_back("{");
                break;
            case TokenKind::kGroupEnd:
                tokens.push_back("}");
                break;
            case TokenKind::kControlWord:
                // The equals sign keeps a missing parameter apart from a zero one: \b gives "\b"
                // and \b0 gives "\b=0".
                tokens.push_back("\\" + std::string(t.text) +
                                 (t.parameter ? "=" + std::to_string(*t.parameter) : ""));
                break;
            case TokenKind::kControlSymbol:
                // The prefix has to be a std::string, because adding a char to a literal would
                // move the pointer instead of appending.
                tokens.push_back(std::string("sym:") + t.symbol);
                break;
            case TokenKind::kText:
                tokens.push_back("text:" + std::string(t.text));
                break;
            case TokenKind::kByte:
                // Without the cast, 0xE9 would print as -23 where char is signed, instead of 233.
                tokens.push_back("byte:" + std::to_string(static_cast<unsigned char>(t.symbol)));
                break;
            case TokenKind::kBinary:
                tokens.push_back("bin:" + std::string(t.text));
                break;
            case TokenKind::kEnd:
                break;
        }
    }
    return tokens;
}

struct LexCase {
    const char* name;
    std::string input;
    std::vector<std::string> tokens;
};

class LexerTokens : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerTokens, Splits) {
    EXPECT_EQ(Lex(GetParam().input), GetParam().tokens);
}

// Parameters out of range stop at 2147483647 in either direction, so the negative limit is one
// short of the smallest int. A bad hex escape loses only the digits it could use: \'4q drops the 4
// and keeps the q. After \bin4 one blank is the delimiter and the next four bytes are taken raw,
// braces and backslash included, so the x after them is text again.
INSTANTIATE_TEST_SUITE_P(
    Cases, LexerTokens,
    ::testing::Values(
        LexCase{"WordsAndGroups", "{\\b0 bold\\par}", {"{", "\\b=0", "text:bold", "\\par", "}"}},
        LexCase{"OnlyOneBlankIsTheDelimiter", "\\b  x", {"\\b", "text: x"}},
        LexCase{"NegativeParameter", "\\fi-720\\li720", {"\\fi=-720", "\\li=720"}},
        LexCase{"HyphenWithoutDigitsIsText", "\\b-x", {"\\b", "text:-x"}},
        LexCase{"HugeParameterSaturates",
                "\\li99999999999999999999 \\fi-99999999999",
                {"\\li=2147483647", "\\fi=-2147483647"}},
        LexCase{"EscapedSpecials",
                "a\\\\b\\{c\\}",
                {"text:a", "text:\\", "text:b", "text:{", "text:c", "text:}"}},
        LexCase{"HexBytes", "\\'e9\\'B7", {"byte:233", "byte:183"}},
        LexCase{"MalformedHexIsDropped", "\\'zz\\'4q", {"text:zz", "text:q"}},
        LexCase{"TruncatedHexAtEnd", "x\\'4", {"text:x"}},
        LexCase{"RepeatedBadEscapes", "\\'\\'\\'\\'y", {"text:y"}},
        LexCase{"BackslashAtEnd", "x\\", {"text:x"}},
        LexCase{
            "SourceLineBreaksAreDropped", "ab\r\ncd\n\\par\r\n", {"text:ab", "text:cd", "\\par"}},
        LexCase{"EscapedLineBreakIsASymbol", "\\\r\nx", {"sym:\r", "text:x"}},
        LexCase{"ControlSymbols", "\\*\\~\\-\\_", {"sym:*", "sym:~", "sym:-", "sym:_"}},
        LexCase{"BinaryIsTakenByCount", "\\bin4 {}\\}x}", {"bin:{}\\}", "text:x", "}"}},
        LexCase{"BinaryPastTheEndStops", "\\bin999 abc", {"bin:abc"}},
        LexCase{"NegativeBinaryIsEmpty", "\\bin-5 x", {"bin:", "text:x"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm::richtext
