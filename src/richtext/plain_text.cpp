/*
 * Walks the blocks in order and builds one string: a visible paragraph gives its list marker, its
 * runs and a newline, while a table is flattened row by row, each cell first reduced to a single
 * paragraph.
 */
#include "richtext/plain_text.h"

#include "richtext/visible_content.h"

namespace qm::richtext {
namespace {

void AppendRuns(std::string& out, const Paragraph& paragraph) {
    for (const Run& run : paragraph.runs) {
        out += run.text;
    }
}

void AppendTable(std::string& out, const Table& table) {
    for (const Row& row : table.rows) {
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            if (i > 0) {
                out += '\t';
            }
            AppendRuns(out, CellLine(row.cells[i]));
        }
        out += '\n';
    }
}

}  // namespace

std::string RenderPlainText(const Document& document) {
    // Indexed by block position, tables included, so a hidden paragraph is passed over without
    // shifting the numbers of later blocks.
    const std::vector<int> numbers = ListNumbers(document.blocks);
    std::string out;
    for (std::size_t i = 0; i < document.blocks.size(); ++i) {
        if (const auto* paragraph = std::get_if<Paragraph>(&document.blocks[i])) {
            if (IsHiddenParagraph(*paragraph)) {
                continue;
            }
            out += ListMarker(paragraph->format.list, numbers[i]);
            AppendRuns(out, VisibleParagraph(*paragraph));
            out += '\n';
        } else {
            AppendTable(out, std::get<Table>(document.blocks[i]));
        }
    }
    return out;
}

}  // namespace qm::richtext
