#pragma once

#include "richtext/document.h"

class QTextCharFormat;
class QTextDocument;

namespace qm::app {

// The editor shows an article body through Qt's text document; these two
// carry the neutral model across, in both directions, keeping everything
// the model holds: paragraphs with their alignment, indents, spacing, tab
// stops and list kind; runs with their styles, font, size, colour, link and
// hidden mark; tables with their rows, cells, borders and merges, nested to
// any depth. Lengths become pixels at 15 twips each (96 per inch), exactly
// reversible; what Qt cannot show as the model says (merged cells, ragged
// rows, hidden text) travels in properties of the formats and is shown as
// near as Qt allows.

// Replaces what `target` holds by `document`.
void ToTextDocument(const richtext::Document& document, QTextDocument& target);

// The model of what `source` holds. Text without a font size of its own
// takes the size of the document's default font; embedded objects, which
// the model cannot hold, are left out.
richtext::Document FromTextDocument(const QTextDocument& source);

// Whether text of this format is hidden text, kept but not shown.
bool IsHiddenText(const QTextCharFormat& format);

}  // namespace qm::app
