#pragma once

#include <string>
#include <string_view>

#include "document/document_contents.h"
#include "richtext/document.h"

namespace qm::exchange {

// What differs between the renderings of a whole document.
struct ExportFormat {
    // A heading of level 1 (a topic) or 2 (an article); `text` is one line
    // of UTF-8 without control characters.
    std::string (*Heading)(int level, std::string_view text);
    // Article bodies and the lines that give an article's source and
    // address (a link run for the address).
    std::string (*RichText)(const richtext::Document& document);
};

// Every topic with its articles (title, source, address and body), then any
// articles that no topic names. Blocks are separated by a blank line.
std::string RenderContents(const document::DocumentContents& contents, const ExportFormat& format);

// One article on its own: its title as a heading of level 1, lines naming
// its topic, source and address, then its body.
std::string RenderArticle(const document::ArticleValues& article, const ExportFormat& format);

}  // namespace qm::exchange
