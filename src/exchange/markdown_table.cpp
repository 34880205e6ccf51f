/*
 * Recognises and reads the lines of a pipe table. SplitTableRow cuts a line into trimmed views,
 * the delimiter check uses them to test the dashes, and MarkdownTableRow passes each one through
 * the inline reader into a cell. The views point into the caller's line, which must outlive them.
 */
#include "exchange/markdown_table.h"

#include <algorithm>

#include "exchange/markdown_inline.h"

namespace qm::exchange {
namespace {

// Twips: the text width of a letter page with one-inch margins, and the
// row's gap and left edge as the editor sets them.
constexpr int kTextWidth = 9360;
constexpr int kCellGap = 108;

std::string_view Trim(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// Whether the character at `pos` has an odd number of backslashes before it.
bool IsEscaped(std::string_view text, std::size_t pos) {
    std::size_t backslashes = 0;
    while (backslashes < pos && text[pos - 1 - backslashes] == '\\') {
        ++backslashes;
    }
    return backslashes % 2 == 1;
}

// One colon may stand at either end, and at least one dash must remain: ":-:" passes, ":" does
// not.
bool IsDelimiterCell(std::string_view cell) {
    if (!cell.empty() && cell.front() == ':') {
        cell.remove_prefix(1);
    }
    if (!cell.empty() && cell.back() == ':') {
        cell.remove_suffix(1);
    }
    return !cell.empty() && cell.find_first_not_of('-') == std::string_view::npos;
}

}  // namespace

std::vector<std::string_view> SplitTableRow(std::string_view line) {
    line = Trim(line);
    if (!line.empty() && line.front() == '|') {
        line.remove_prefix(1);
    }
    if (!line.empty() && line.back() == '|' && !IsEscaped(line, line.size() - 1)) {
        line.remove_suffix(1);
    }
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    // The end of the line closes the last cell, so even an empty line gives one cell. The
    // backslash of an escaped pipe stays in the cell until the inline reader undoes it.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || (line[i] == '|' && !IsEscaped(line, i))) {
            cells.push_back(Trim(line.substr(start, i - start)));
            start = i + 1;
        }
    }
    return cells;
}

bool IsTableDelimiterRow(std::string_view line, std::size_t columns) {
    if (line.find('-') == std::string_view::npos) {
        return false;
    }
    const std::vector<std::string_view> cells = SplitTableRow(line);
    return cells.size() == columns && std::all_of(cells.begin(), cells.end(), IsDelimiterCell);
}

richtext::Row MarkdownTableRow(std::string_view line, std::size_t columns) {
    std::vector<std::string_view> cells = SplitTableRow(line);
    // Extra cells are cut, but a short row is not filled up.
    cells.resize(std::min(cells.size(), columns));
    // At least one column is assumed, which avoids dividing by zero. Three columns give 9360 / 3 =
    // 3120, with right boundaries at 3120, 6240 and 9360.
    const int width = kTextWidth / static_cast<int>(std::max<std::size_t>(columns, 1));
    richtext::Row row;
    row.format.gap = kCellGap;
    row.format.left = -kCellGap;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        richtext::Cell& cell = row.cells.emplace_back();
        cell.format.right_boundary = width * static_cast<int>(i + 1);
        richtext::Paragraph paragraph;
        paragraph.runs = ReadInlineMarkdown(cells[i], richtext::CharacterFormat{});
        cell.blocks.emplace_back(std::move(paragraph));
    }
    return row;
}

}  // namespace qm::exchange
