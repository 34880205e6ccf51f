#pragma once

#include <string>

#include "document/document_contents.h"

namespace qm::exchange {

// CommonMark: a level-1 heading per topic, a level-2 heading per article,
// bodies through the rich-text Markdown renderer (links only to safe
// targets).
std::string ExportMarkdown(const document::DocumentContents& contents);

// One article the same way, its title as the top heading.
std::string ArticleMarkdown(const document::ArticleValues& article);

}  // namespace qm::exchange
