#pragma once

#include <string>

#include "richtext/document.h"

namespace qm::richtext {

// Writes a document as RTF in the style of the Windows rich-edit control, so
// that the control opens it: a Windows-1252 header, the font and colour
// tables of what the text uses, minimal control words per run, `\'hh` for
// code-page characters above 127 and `\uN?` for all others. The output
// depends on the document alone.
//
// Tables follow the control's markup: every row states its definition before
// its cells, a nested table's rows theirs after their cells. A cell that
// does not end with a paragraph gets an empty one, as the editor always has
// one there. An empty link target counts as no link.
std::string WriteRtf(const Document& document);

}  // namespace qm::richtext
