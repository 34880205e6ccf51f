#pragma once

#include <string_view>
#include <vector>

#include "richtext/document.h"

namespace qm::exchange {

// The runs of one block's inline Markdown: emphasis (italic), strong
// emphasis (bold), strike-through, code spans (Courier New), links,
// autolinks, backslash escapes and character references, each run starting
// from `base`. A '\n' in `text` is a hard line break and stays one. Work
// and memory stay proportional to the text whatever it holds.
std::vector<richtext::Run> ReadInlineMarkdown(std::string_view text,
                                              const richtext::CharacterFormat& base);

}  // namespace qm::exchange
