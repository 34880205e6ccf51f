#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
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
    // Kept and written back, but not shown.
    bool hidden = false;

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

struct Table;

// What a document or a table cell holds, in reading order.
using Block = std::variant<Paragraph, Table>;

enum class BorderStyle {
    kNone,
    kSingle,
    kThick,
    kDouble,
    kShadowed,
    kDotted,
    kDashed,
    kSmallDashed,
    kDotDashed,
    kDotDotDashed,
    kHairline,
    kTriple,
    kWavy,
    kEmbossed,
    kEngraved,
    kInset,
    kOutset,
};

struct Border {
    BorderStyle style = BorderStyle::kNone;
    // In twips.
    int width = 0;
    // Empty means the automatic colour.
    std::optional<Colour> colour;

    friend bool operator==(const Border&, const Border&) = default;
};

struct CellBorders {
    Border left;
    Border top;
    Border right;
    Border bottom;

    friend bool operator==(const CellBorders&, const CellBorders&) = default;
};

// A merged cell is the first of its group or continues the one before it
// (to the left, or above for a vertical merge).
enum class Merge { kNone, kFirst, kContinued };

struct CellFormat {
    // The cell's right edge, measured like the row's left edge.
    int right_boundary = 0;
    CellBorders borders;
    Merge horizontal_merge = Merge::kNone;
    Merge vertical_merge = Merge::kNone;

    friend bool operator==(const CellFormat&, const CellFormat&) = default;
};

struct Cell {
    CellFormat format;
    // Ends with a paragraph, as a cell always does in the editor.
    std::vector<Block> blocks;

    // Defined where Table is complete.
    friend bool operator==(const Cell&, const Cell&);
};

struct RowFormat {
    // Half the space between the text of neighbouring cells.
    int gap = 0;
    // The row's left edge relative to the text's left margin.
    int left = 0;

    friend bool operator==(const RowFormat&, const RowFormat&) = default;
};

struct Row {
    RowFormat format;
    std::vector<Cell> cells;

    friend bool operator==(const Row&, const Row&) = default;
};

struct Table {
    std::vector<Row> rows;

    friend bool operator==(const Table&, const Table&) = default;
};

struct Document {
    std::vector<Block> blocks;

    friend bool operator==(const Document&, const Document&) = default;
};

// The number shown before each block that is a paragraph of a numbered list
// (0 for the others): numbering starts at 1 and counts up through consecutive
// numbered paragraphs; a table ends the count.
std::vector<int> ListNumbers(const std::vector<Block>& blocks);

// What text renderings put before a list item: "- " for a bullet, "3. " for
// the third numbered item, nothing for other paragraphs.
std::string ListMarker(ListKind list, int number);

}  // namespace qm::richtext
