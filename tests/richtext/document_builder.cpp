/*
 * Turns documents into indented text for failed assertions and pulls the paragraphs out of
 * documents that should have no tables. Printing starts at PrintTo and walks the block list; a
 * table goes through its rows and cells, and each cell's blocks go back into the same block
 * printer, so nested tables need no code of their own. Every paragraph, run, table, row and cell
 * begins with a line break and its indent.
 */
#include "richtext/document_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::richtext {
namespace {

// Enumerations appear as their numbers. Tab stops appear as a count only, so paragraphs that
// differ just in tab positions print alike.
void Print(const Paragraph& p, const std::string& indent, std::ostream* out) {
    const ParagraphFormat& f = p.format;
    *out << "\n"
         << indent << "paragraph align=" << static_cast<int>(f.alignment) << " li=" << f.left_indent
         << " fi=" << f.first_line_indent << " ri=" << f.right_indent << " sb=" << f.space_before
         << " sa=" << f.space_after << " list=" << static_cast<int>(f.list)
         << " tabs=" << f.tab_stops.size();
    for (const Run& r : p.runs) {
        const CharacterFormat& c = r.format;
        *out << "\n"
             << indent << "  run \"" << r.text << "\" b=" << c.bold << " i=" << c.italic
             << " u=" << c.underline << " s=" << c.strike << " v=" << c.hidden << " font='"
             << c.font << "' size=" << c.size;
        // Components are widened to int because an eight-bit value would be streamed as a
        // character.
        if (c.colour) {
            *out << " colour=" << int{c.colour->red} << "," << int{c.colour->green} << ","
                 << int{c.colour->blue};
        }
        if (r.link) {
            *out << " link=" << *r.link;
        }
    }
}

void Print(const Border& b, const char* side, std::ostream* out) {
    // A border equal to the default prints nothing, which keeps plain cells to one short line.
    if (b != Border{}) {
        *out << " " << side << "=" << static_cast<int>(b.style) << "/" << b.width;
        if (b.colour) {
            *out << "/" << int{b.colour->red} << "," << int{b.colour->green} << ","
                 << int{b.colour->blue};
        }
    }
}

void Print(const std::vector<Block>& blocks, const std::string& indent, std::ostream* out) {
    for (const Block& block : blocks) {
        if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
            Print(*paragraph, indent, out);
            continue;
        }
        *out << "\n" << indent << "table";
        // std::get throws on the wrong alternative, so this relies on paragraphs having been
        // handled by the continue above.
        for (const Row& row : std::get<Table>(block).rows) {
            *out << "\n" << indent << "  row gap=" << row.format.gap << " left=" << row.format.left;
            for (const Cell& cell : row.cells) {
                const CellFormat& f = cell.format;
                *out << "\n"
                     << indent << "    cell x=" << f.right_boundary
                     << " merge=" << static_cast<int>(f.horizontal_merge) << "/"
                     << static_cast<int>(f.vertical_merge);
                Print(f.borders.left, "l", out);
                Print(f.borders.top, "t", out);
                Print(f.borders.right, "r", out);
                Print(f.borders.bottom, "b", out);
                // Six more blanks put the cell's content below its "cell" line, which is itself
                // four blanks in.
                Print(cell.blocks, indent + "      ", out);
            }
        }
    }
}

}  // namespace

std::vector<Paragraph> Paragraphs(const Document& document) {
    std::vector<Paragraph> paragraphs;
    for (const Block& block : document.blocks) {
        if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
            paragraphs.push_back(*paragraph);
        } else {
            // Marks the running test as failed without leaving the function, so the paragraphs
            // around the table are still returned for comparison.
            ADD_FAILURE() << "unexpected table";
        }
    }
    return paragraphs;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Document and keep this name and signature.
void PrintTo(const Document& document, std::ostream* out) {
    Print(document.blocks, "  ", out);
}

}  // namespace qm::richtext
