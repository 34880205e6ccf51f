#include "search/snippet.h"

#include <optional>

#include "richtext/utf8.h"
#include "search/case_folding.h"

namespace qm::search {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The start of the character `count` characters before `pos`, or 0.
std::size_t CharactersBack(std::string_view utf8, std::size_t pos, std::size_t count) {
    for (; count > 0 && pos > 0; --count) {
        do {
            --pos;
        } while (pos > 0 && IsContinuation(utf8[pos]));
    }
    return pos;
}

// The end of the character `count` characters after `pos`, or the text's end.
std::size_t CharactersOn(std::string_view utf8, std::size_t pos, std::size_t count) {
    for (; count > 0 && pos < utf8.size(); --count) {
        do {
            ++pos;
        } while (pos < utf8.size() && IsContinuation(utf8[pos]));
    }
    return pos;
}

bool IsBlankByte(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// The text as one line: every blank or control character a single space.
std::string OneLine(std::string_view utf8) {
    std::string line;
    bool blank = false;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t codePoint =
            richtext::NextUtf8(utf8, pos).value_or(richtext::kReplacementCharacter);
        if (FoldsToSpace(codePoint) || codePoint == ' ') {
            if (!blank)
                line += ' ';
            blank = true;
        } else {
            richtext::AppendUtf8(line, codePoint);
            blank = false;
        }
    }
    return line;
}

}  // namespace

TSnippet MakeSnippet(std::string_view utf8, std::size_t begin, std::size_t end,
                     std::size_t context) {
    std::size_t from = CharactersBack(utf8, begin, context);
    if (from > 0 && !IsBlankByte(utf8[from - 1])) {
        // Start at a word rather than inside one, when a word starts in reach.
        for (std::size_t pos = from; pos < begin; ++pos) {
            if (IsBlankByte(utf8[pos])) {
                from = pos + 1;
                break;
            }
        }
    }
    std::size_t to = CharactersOn(utf8, end, 2 * context);
    if (to < utf8.size() && !IsBlankByte(utf8[to])) {
        for (std::size_t pos = to; pos > end; --pos) {
            if (IsBlankByte(utf8[pos - 1])) {
                to = pos - 1;
                break;
            }
        }
    }
    TSnippet snippet;
    if (from > 0)
        snippet.Before = kEllipsis;
    snippet.Before += OneLine(utf8.substr(from, begin - from));
    snippet.Match = OneLine(utf8.substr(begin, end - begin));
    snippet.After = OneLine(utf8.substr(end, to - end));
    if (to < utf8.size())
        snippet.After += kEllipsis;
    return snippet;
}

}  // namespace qm::search
