/*
 * Lets tests write a whole document as one nested expression. Look and Layout each wrap a format
 * and return a changed copy from every call, so a shared constant can be the starting point of
 * many looks. They convert implicitly to the format structs that MakeRun and MakeParagraph accept.
 * The Make functions then nest from the inside out: runs into paragraphs, paragraphs and tables
 * into cells, cells into rows, rows into tables, and blocks into a document.
 */
#pragma once

#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "richtext/document.h"

namespace qm::richtext {

// Fluent builders for test documents (designated initialisers that leave
// members out draw warnings).
class Look {
public:
    Look Bold() const {
        return With([](CharacterFormat& f) { f.bold = true; });
    }
    Look Italic() const {
        return With([](CharacterFormat& f) { f.italic = true; });
    }
    Look Underline() const {
        return With([](CharacterFormat& f) { f.underline = true; });
    }
    Look Strike() const {
        return With([](CharacterFormat& f) { f.strike = true; });
    }
    Look Font(std::string name) const {
        // Capturing by reference is enough because With runs the change before it returns, while
        // the parameter is still alive.
        return With([&](CharacterFormat& f) { f.font = name; });
    }
    // The size is in half points, so 21 means 10.5pt.
    Look Size(int half_points) const {
        return With([&](CharacterFormat& f) { f.size = half_points; });
    }
    Look Colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
        // The type is qualified because inside this class the plain name Colour means the member
        // function.
        return With([&](CharacterFormat& f) { f.colour = richtext::Colour{red, green, blue}; });
    }
    Look Hidden() const {
        return With([](CharacterFormat& f) { f.hidden = true; });
    }
    // Deliberately not explicit: a chain such as Look().Bold().Size(20) can be passed straight to
    // MakeRun.
    operator CharacterFormat() const { return format_; }

private:
    // Applies the change to a copy and returns the copy. The object it is called on stays as it
    // was, which is what allows chaining from a const Look.
    template <typename Change>
    Look With(Change change) const {
        Look copy = *this;
        change(copy.format_);
        return copy;
    }

    CharacterFormat format_;
};

class Layout {
public:
    Layout Align(Alignment alignment) const {
        Layout copy = *this;
        copy.format_.alignment = alignment;
        return copy;
    }
    // Lengths are in twentieths of a point: Indents(720, -360, 30) means 36pt, -18pt and 1.5pt. A
    // negative first line hangs out to the left of the other lines.
    Layout Indents(int left, int first_line, int right) const {
        Layout copy = *this;
        copy.format_.left_indent = left;
        copy.format_.first_line_indent = first_line;
        copy.format_.right_indent = right;
        return copy;
    }
    Layout Spacing(int before, int after) const {
        Layout copy = *this;
        copy.format_.space_before = before;
        copy.format_.space_after = after;
        return copy;
    }
    Layout List(ListKind list) const {
        Layout copy = *this;
        copy.format_.list = list;
        return copy;
    }
    // Replaces stops set earlier in the chain instead of adding to them.
    Layout Tabs(std::vector<int> stops) const {
        Layout copy = *this;
        copy.format_.tab_stops = std::move(stops);
        return copy;
    }
    operator ParagraphFormat() const { return format_; }

private:
    ParagraphFormat format_;
};

// Leaving the link out gives a run without a link, which is a different value from a link with an
// empty address.
inline Run MakeRun(std::string text, CharacterFormat format = {},
                   std::optional<std::string> link = std::nullopt) {
    Run run;
    run.text = std::move(text);
    run.format = std::move(format);
    run.link = std::move(link);
    return run;
}

inline Paragraph MakeParagraph(std::vector<Run> runs, ParagraphFormat format = {}) {
    Paragraph paragraph;
    paragraph.runs = std::move(runs);
    paragraph.format = std::move(format);
    return paragraph;
}

inline Border MakeBorder(BorderStyle style, int width,
                         std::optional<Colour> colour = std::nullopt) {
    Border border;
    border.style = style;
    border.width = width;
    border.colour = colour;
    return border;
}

// Both merges default to kNone, so a boundary alone describes an ordinary cell. Mind the order
// when passing both: horizontal comes first.
inline CellFormat MakeCellFormat(int right_boundary, Merge horizontal = Merge::kNone,
                                 Merge vertical = Merge::kNone) {
    CellFormat format;
    format.right_boundary = right_boundary;
    format.horizontal_merge = horizontal;
    format.vertical_merge = vertical;
    return format;
}

// The blocks may include tables, which is how a nested table is built.
inline Cell MakeCell(std::vector<Block> blocks, CellFormat format) {
    Cell cell;
    cell.blocks = std::move(blocks);
    cell.format = std::move(format);
    return cell;
}

// Two plain ints follow the cells, gap first and then left, so swapping them still compiles.
inline Row MakeRow(std::vector<Cell> cells, int gap = 0, int left = 0) {
    Row row;
    row.cells = std::move(cells);
    row.format.gap = gap;
    row.format.left = left;
    return row;
}

inline Table MakeTable(std::vector<Row> rows) {
    Table table;
    table.rows = std::move(rows);
    return table;
}

inline Document MakeDocument(std::vector<Block> blocks) {
    Document document;
    document.blocks = std::move(blocks);
    return document;
}

// The paragraphs of a document that is expected to hold no table.
std::vector<Paragraph> Paragraphs(const Document& document);

// Readable failure output for whole documents.
void PrintTo(const Document& document, std::ostream* out);

}  // namespace qm::richtext
