#pragma once

#include <string>
#include <string_view>

#include "richtext/document.h"

namespace qm::exchange {

// UTF-8 Markdown as a rich-text document. Read are what articles use:
// paragraphs with soft and hard line breaks, ATX and setext headings (bold,
// larger), bullet and numbered list items, block quotes (indented), fenced
// code (Courier New), pipe tables (a paragraph per cell), and inline emphasis, strong emphasis,
// strike-through, code spans, links, autolinks, backslash escapes and character references. An
// image keeps its description as text. Whatever is not read as markup stays text; nothing is
// dropped. What the rich-text Markdown renderer writes reads back to the same text, emphasis,
// links, lists and tables.
richtext::Document ReadMarkdown(std::string_view utf8);

// The same written as RTF by the rich-text writer, the form article bodies
// are stored in.
std::string RtfFromMarkdown(std::string_view utf8);

}  // namespace qm::exchange
