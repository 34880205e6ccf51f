#pragma once

#include "richtext/document.h"

class QTextDocument;

namespace qm::app {

// The editor shows an article body through Qt's text document; these two
// carry the neutral model across, in both directions, keeping what the
// model holds: paragraphs with their alignment, indents, spacing, tab stops
// and list kind, and runs with their styles, font, size, colour and link.
// Lengths become pixels at 15 twips each (96 per inch), exactly reversible.

// Replaces what `target` holds by `document`.
void ToTextDocument(const richtext::Document& document, QTextDocument& target);

// The model of what `source` holds. Text without a font size of its own
// takes the size of the document's default font; embedded objects, which
// the model cannot hold, are left out.
richtext::Document FromTextDocument(const QTextDocument& source);

}  // namespace qm::app
