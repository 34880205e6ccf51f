#pragma once

#include <string>
#include <string_view>

#include "document/document_contents.h"

namespace qm::exchange {

// A complete UTF-8 HTML page titled `title` (one line of UTF-8, the
// document's name): <h1> per topic, <h2> per article, bodies
// through the rich-text HTML renderer. All text is escaped and only safe
// link targets become links.
std::string ExportHtml(const document::DocumentContents& contents, std::string_view title);

// One article as a page of its own, titled with the article's title.
std::string ArticleHtml(const document::ArticleValues& article);

}  // namespace qm::exchange
