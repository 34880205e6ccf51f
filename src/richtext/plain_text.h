#pragma once

#include <string>

#include "richtext/document.h"

namespace qm::richtext {

// UTF-8 text with one line per paragraph (line breaks inside a paragraph
// start a new line too), tabs kept, list items prefixed with "- " or "1. ".
std::string RenderPlainText(const Document& document);

}  // namespace qm::richtext
