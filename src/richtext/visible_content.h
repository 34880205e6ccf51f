#pragma once

#include "richtext/document.h"

namespace qm::richtext {

// What renderings show of a paragraph: the paragraph without its hidden runs.
Paragraph VisibleParagraph(const Paragraph& paragraph);

// Whether a paragraph holds hidden text only; renderings leave it out
// altogether rather than show an empty line for it.
bool IsHiddenParagraph(const Paragraph& paragraph);

// What renderings that give a table row one line show of a cell: its
// paragraphs and the cells of its nested tables in reading order as one
// paragraph, separated by a blank, list items with their marker in front,
// tabs and line breaks as blanks, hidden runs left out.
Paragraph CellLine(const Cell& cell);

}  // namespace qm::richtext
