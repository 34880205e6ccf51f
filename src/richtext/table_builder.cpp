/*
 * Sorts a flat run of paragraphs, cell marks and row marks into nested tables by depth. The calls
 * that add content first bring the stack of open tables to their depth through OpenTo, which
 * either closes deeper tables into the cell around them or opens new ones, and then work on the
 * innermost. Finish must come last, since it moves the blocks out.
 */
#include "richtext/table_builder.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace qm::richtext {

// definitions_ is sized from the raised limit, which works because depth_limit_ is declared before
// it. It is not resized later, so references from Definition stay valid.
TableBuilder::TableBuilder(int depth_limit, std::size_t table_limit)
    : depth_limit_(std::max(depth_limit, 1)),
      tables_left_(table_limit),
      definitions_(static_cast<std::size_t>(depth_limit_)) {}

void TableBuilder::AddParagraph(Paragraph paragraph, int depth) {
    OpenTo(Clamp(depth));
    Blocks().emplace_back(std::move(paragraph));
}

void TableBuilder::EndCell(Paragraph last, int depth) {
    OpenTo(std::max(Clamp(depth), 1));
    // The depth asked for is at least 1, so nothing is open only when the table allowance is used
    // up.
    if (open_.empty()) {
        document_.emplace_back(std::move(last));
        return;
    }
    OpenTable& open = open_.back();
    open.cell.blocks.emplace_back(std::move(last));
    open.row.cells.push_back(std::move(open.cell));
    open.cell = {};
}

void TableBuilder::EndRow(Paragraph pending, int depth) {
    OpenTo(std::max(Clamp(depth), 1));
    if (open_.empty()) {
        if (!pending.runs.empty()) {
            document_.emplace_back(std::move(pending));
        }
        return;
    }
    // OpenTo may have stopped short of the depth asked for; the depth reached picks the
    // definition.
    depth = static_cast<int>(open_.size());
    // The unended cell may hold a nested table last; even an empty pending paragraph then ends it
    // properly.
    if (!pending.runs.empty() || !open_.back().cell.blocks.empty()) {
        EndCell(std::move(pending), depth);
    }
    FinishRow(open_.back(), depth);
}

RowDefinition& TableBuilder::Definition(int depth) {
    return definitions_[static_cast<std::size_t>(std::max(Clamp(depth), 1) - 1)];
}

std::vector<Block> TableBuilder::Finish() {
    OpenTo(0);
    return std::move(document_);
}

int TableBuilder::Clamp(int depth) const {
    return std::clamp(depth, 0, depth_limit_);
}

void TableBuilder::OpenTo(int depth) {
    while (static_cast<int>(open_.size()) > depth) {
        CloseInnermost();
    }
    while (static_cast<int>(open_.size()) < depth && tables_left_ > 0) {
        open_.emplace_back();
        --tables_left_;
    }
}

void TableBuilder::CloseInnermost() {
    const int depth = static_cast<int>(open_.size());
    // Taken off the stack first, so that Blocks() below means the parent's cell or the document.
    OpenTable open = std::move(open_.back());
    open_.pop_back();
    if (!open.cell.blocks.empty()) {
        // The cell mark that would have ended it never came; a cell still
        // ends with a paragraph.
        if (!std::holds_alternative<Paragraph>(open.cell.blocks.back())) {
            open.cell.blocks.emplace_back(Paragraph{});
        }
        open.row.cells.push_back(std::move(open.cell));
    }
    FinishRow(open, depth);
    if (!open.table.rows.empty()) {
        Blocks().emplace_back(std::move(open.table));
    }
}

void TableBuilder::FinishRow(OpenTable& open, int depth) {
    if (open.row.cells.empty()) {
        return;
    }
    Definition(depth).Apply(open.row);
    open.table.rows.push_back(std::move(open.row));
    open.row = {};
}

std::vector<Block>& TableBuilder::Blocks() {
    return open_.empty() ? document_ : open_.back().cell.blocks;
}

}  // namespace qm::richtext
