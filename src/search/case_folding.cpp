/*
 * Folds UTF-8 text for caseless comparison and maps positions in folded text back to the original.
 * A code point is tried against the space rule, ASCII, the full folds and the simple ranges in
 * that order, and stays as it is when none applies. Folding can change the byte length, so
 * OriginalSpan replays it character by character to find what produced a given stretch.
 */
#include "search/case_folding.h"

#include <algorithm>
#include <array>
#include <optional>

#include "richtext/utf8.h"
#include "search/case_folding_table.h"

namespace qm::search {
namespace {

std::optional<char32_t> SimpleFold(char32_t codePoint) {
    const auto after = std::upper_bound(
        kFoldRanges.begin(), kFoldRanges.end(), codePoint,
        [](char32_t value, const TFoldRange& range) { return value < range.First; });
    if (after == kFoldRanges.begin())
        return std::nullopt;
    // The only candidate is the last range starting at or before the code point. In a range with
    // First 0x100, Stride 2 and Delta 1, 0x102 gives 0x103, while 0x103 itself lies off the stride
    // and has no fold.
    const TFoldRange& range = *std::prev(after);
    if (codePoint > range.Last || (codePoint - range.First) % range.Stride != 0)
        return std::nullopt;
    return static_cast<char32_t>(static_cast<std::int64_t>(codePoint) + range.Delta);
}

const TFullFold* FullFold(char32_t codePoint) {
    const auto found = std::lower_bound(
        kFullFolds.begin(), kFullFolds.end(), codePoint,
        [](const TFullFold& fold, char32_t value) { return fold.CodePoint < value; });
    return found != kFullFolds.end() && found->CodePoint == codePoint ? &*found : nullptr;
}

// The next code point of `utf8` at `pos`, U+FFFD for a malformed byte.
char32_t NextCodePoint(std::string_view utf8, std::size_t& pos) {
    return richtext::NextUtf8(utf8, pos).value_or(richtext::kReplacementCharacter);
}

}  // namespace

bool FoldsToSpace(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0xA0 ||
           codePoint == 0x2028 || codePoint == 0x2029;
}

void AppendFolded(std::string& out, char32_t codePoint) {
    if (FoldsToSpace(codePoint)) {
        out += ' ';
        return;
    }
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint >= 'A' && codePoint <= 'Z' ? codePoint + 32 : codePoint);
        return;
    }
    // Looked up before the simple ranges, so a code point found in both tables takes its
    // expansion.
    if (const TFullFold* full = FullFold(codePoint)) {
        for (const char32_t part : full->Folded) {
            if (part != 0)
                richtext::AppendUtf8(out, part);
        }
        return;
    }
    richtext::AppendUtf8(out, SimpleFold(codePoint).value_or(codePoint));
}

void AppendFolded(std::string& out, std::string_view utf8) {
    // Built on first use from the code point overload, so both overloads agree. Below 0x80 each
    // fold is exactly one byte, so one[0] holds all of it.
    static const std::array<char, 0x80> kAscii = [] {
        std::array<char, 0x80> folded{};
        for (char32_t byte = 0; byte < 0x80; ++byte) {
            std::string one;
            AppendFolded(one, byte);
            folded[byte] = one[0];
        }
        return folded;
    }();
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto byte = static_cast<unsigned char>(utf8[pos]);
        if (byte < 0x80) {
            out += kAscii[byte];
            ++pos;
        } else {
            AppendFolded(out, NextCodePoint(utf8, pos));
        }
    }
}

std::string FoldText(std::string_view utf8) {
    std::string folded;
    folded.reserve(utf8.size());
    AppendFolded(folded, utf8);
    return folded;
}

TTextSpan OriginalSpan(std::string_view utf8, std::size_t foldedBegin, std::size_t foldedEnd) {
    TTextSpan span;
    std::size_t folded = 0;
    std::size_t characters = 0;
    std::size_t pos = 0;
    bool started = false;
    std::string piece;
    while (pos < utf8.size() && folded < foldedEnd) {
        const std::size_t at = pos;
        piece.clear();
        AppendFolded(piece, NextCodePoint(utf8, pos));
        folded += piece.size();
        // The first character whose fold reaches past foldedBegin opens the span. For "Straße" and
        // folded bytes [5, 6), "Stra" yields 4 bytes and "ß" brings the sum to 6, so the span is
        // bytes 4 to 6, character 4, count 1.
        if (!started && folded > foldedBegin) {
            started = true;
            span.Begin = at;
            span.FirstCharacter = characters;
        }
        ++characters;
    }
    if (!started) {
        span.Begin = span.End = pos;
        span.FirstCharacter = characters;
        return span;
    }
    span.End = pos;
    span.CharacterCount = characters - span.FirstCharacter;
    return span;
}

}  // namespace qm::search
