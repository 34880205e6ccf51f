#pragma once

#include <string>

#include "richtext/document.h"

namespace qm::richtext {

// CommonMark with the strike-through extension: bold, italic and struck text,
// links (only to web, mail and ftp addresses and anchors), bullet and
// numbered lists, line breaks as hard breaks. Everything the text could be
// mistaken for as markup is escaped. Fonts, sizes, colours, underline and
// paragraph layout have no Markdown form and are left out.
std::string RenderMarkdown(const Document& document);

}  // namespace qm::richtext
