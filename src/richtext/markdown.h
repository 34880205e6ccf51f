#pragma once

#include <string>

#include "richtext/document.h"

namespace qm::richtext {

// CommonMark with the strike-through and table extensions: bold, italic and
// struck text, links (only to web, mail and ftp addresses and anchors),
// bullet and numbered lists, line breaks as hard breaks, tables as pipe
// tables whose first row is the header and whose cells hold their content,
// nested tables included, on one line. Everything the text could be mistaken
// for as markup is escaped. Fonts, sizes, colours, underline, paragraph and
// cell layout and hidden text have no Markdown form and are left out.
std::string RenderMarkdown(const Document& document);

}  // namespace qm::richtext
