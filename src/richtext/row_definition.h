#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "richtext/document.h"

namespace qm::richtext {

enum class BorderSide { kLeft, kTop, kRight, kBottom };

// The row and cell properties as RTF states them: `\trowd` starts a
// definition, cell properties gather until `\cellx` closes the cell at its
// right boundary, and the row that ends next takes the whole definition.
class RowDefinition {
public:
    // `\trowd`.
    void Reset();

    RowFormat& Format() { return format_; }

    // The side that the border style, width and colour words describe; none
    // when they describe something other than a cell (a paragraph or the row).
    void SelectBorder(std::optional<BorderSide> side);
    void SetBorderStyle(BorderStyle style);
    void SetBorderWidth(int width);
    void SetBorderColour(std::optional<Colour> colour);

    void SetHorizontalMerge(Merge merge) { pending_.horizontal_merge = merge; }
    void SetVerticalMerge(Merge merge) { pending_.vertical_merge = merge; }

    // `\cellx`.
    void EndCell(int right_boundary);

    // Gives the row its format and each cell its own; cells beyond those
    // defined stand one default width to the right of the cell before.
    void Apply(Row& row) const;

private:
    Border* SelectedBorder();

    RowFormat format_;
    std::vector<CellFormat> cells_;
    CellFormat pending_;
    std::optional<BorderSide> side_;
};

}  // namespace qm::richtext
