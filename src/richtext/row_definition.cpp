/*
 * Gathers the properties of one table row as they arrive and hands them to a finished row. Border
 * and merge settings collect in pending_ until EndCell adds it to cells_, and Apply copies the
 * result out. The border setters act on the side chosen last and do nothing when none is chosen.
 */
#include "richtext/row_definition.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qm::richtext {
namespace {

// One inch, the width the control gives a new column.
constexpr std::int64_t kDefaultCellWidth = 1440;

}  // namespace

void RowDefinition::Reset() {
    *this = {};
}

void RowDefinition::SelectBorder(std::optional<BorderSide> side) {
    side_ = side;
    // Choosing a side clears it, so a side stated twice keeps only what followed the second
    // mention.
    if (Border* border = SelectedBorder()) {
        *border = {};
    }
}

void RowDefinition::SetBorderStyle(BorderStyle style) {
    if (Border* border = SelectedBorder()) {
        border->style = style;
    }
}

void RowDefinition::SetBorderWidth(int width) {
    if (Border* border = SelectedBorder()) {
        border->width = width;
    }
}

void RowDefinition::SetBorderColour(std::optional<Colour> colour) {
    if (Border* border = SelectedBorder()) {
        border->colour = colour;
    }
}

void RowDefinition::EndCell(int right_boundary) {
    pending_.right_boundary = right_boundary;
    cells_.push_back(pending_);
    pending_ = {};
    // Without this, border words that come before the next side is chosen would land on the new
    // cell.
    side_.reset();
}

void RowDefinition::Apply(Row& row) const {
    row.format = format_;
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        if (i < cells_.size()) {
            row.cells[i].format = cells_[i];
            continue;
        }
        // With boundaries 1000 and 3000 defined and four cells in the row, the last two get 4440
        // and 5880. The sum is 64-bit and capped, so a boundary near the int limit cannot
        // overflow.
        const std::int64_t previous =
            i == 0 ? format_.left : row.cells[i - 1].format.right_boundary;
        row.cells[i].format = {};
        row.cells[i].format.right_boundary = static_cast<int>(
            std::min<std::int64_t>(previous + kDefaultCellWidth, std::numeric_limits<int>::max()));
    }
}

Border* RowDefinition::SelectedBorder() {
    if (!side_) {
        return nullptr;
    }
    switch (*side_) {
        case BorderSide::kLeft:
            return &pending_.borders.left;
        case BorderSide::kTop:
            return &pending_.borders.top;
        case BorderSide::kRight:
            return &pending_.borders.right;
        case BorderSide::kBottom:
            return &pending_.borders.bottom;
    }
    return nullptr;
}

}  // namespace qm::richtext
