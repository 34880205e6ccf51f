#pragma once

#include <string>

#include "richtext/document.h"

namespace qm::richtext {

// UTF-8 text with one line per paragraph (line breaks inside a paragraph
// start a new line too), tabs kept, list items prefixed with "- " or "1. ".
// A table gives a line per row with its cells separated by tabs, each cell's
// content (nested tables included) on that one line. Hidden text is left out.
std::string RenderPlainText(const Document& document);

}  // namespace qm::richtext
