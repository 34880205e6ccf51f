#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::richtext {

// A neutral model of an article body, independent of RTF and of any editor
// widget. Lengths are in twips (1/1440 inch), as RTF measures them.

enum class Alignment { kLeft, kCentre, kRight, kJustify };

enum class ListKind { kNone, kBullet, kNumbered };

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr int kDefaultFontSize = 24;

struct CharacterFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // Face name; empty means the editor's default font.
    std::string font;
    // In half-points.
    int size = kDefaultFontSize;
    // Empty means the automatic (window text) colour.
    std::optional<Colour> colour;

    friend bool operator==(const CharacterFormat&, const CharacterFormat&) = default;
};

// Text is UTF-8. Besides printable characters it holds only '\t' for a tab
// and '\n' for a line break inside the paragraph.
struct Run {
    std::string text;
    CharacterFormat format;
    std::optional<std::string> link;

    friend bool operator==(const Run&, const Run&) = default;
};

struct ParagraphFormat {
    Alignment alignment = Alignment::kLeft;
    int left_indent = 0;
    int first_line_indent = 0;
    int right_indent = 0;
    int space_before = 0;
    int space_after = 0;
    ListKind list = ListKind::kNone;
    std::vector<int> tab_stops;

    friend bool operator==(const ParagraphFormat&, const ParagraphFormat&) = default;
};

struct Paragraph {
    ParagraphFormat format;
    std::vector<Run> runs;

    friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

struct Document {
    std::vector<Paragraph> paragraphs;

    friend bool operator==(const Document&, const Document&) = default;
};

// The number shown before each paragraph of a numbered list (0 for the
// others): numbering starts at 1 and counts up through consecutive numbered
// paragraphs.
std::vector<int> ListNumbers(const Document& document);

// What text renderings put before a list item: "- " for a bullet, "3. " for
// the third numbered item, nothing for other paragraphs.
std::string ListMarker(ListKind list, int number);

}  // namespace qm::richtext
