#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::search {

// Letter case as searching ignores it: Unicode full case folding, so that
// "STRASSE" finds "Straße", "ﬁ" finds "fi" and "Μ" finds "µ". Tabs, line
// breaks, the no-break space and control characters fold to a plain space,
// so that a phrase is found across a line break and no folded text holds a
// zero byte. Malformed UTF-8 folds to U+FFFD.

bool FoldsToSpace(char32_t codePoint);

// Appends the folded form of one code point as UTF-8.
void AppendFolded(std::string& out, char32_t codePoint);

// The folded form of UTF-8 text, appended.
void AppendFolded(std::string& out, std::string_view utf8);
std::string FoldText(std::string_view utf8);

// A stretch of a UTF-8 text, in bytes and in code points.
struct TTextSpan {
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::size_t FirstCharacter = 0;
    std::size_t CharacterCount = 0;
};

// The characters of `utf8` whose folded forms cover the folded bytes
// [foldedBegin, foldedEnd): a match that starts or ends inside the folding
// of one character ("s" inside the "ss" of "ß") takes the whole character.
TTextSpan OriginalSpan(std::string_view utf8, std::size_t foldedBegin, std::size_t foldedEnd);

}  // namespace qm::search
