#pragma once

#include <string>

#include "document/document_contents.h"

namespace qm::exchange {

// UTF-8 plain text: topics underlined with '=', article titles with '-',
// bodies as plain text.
std::string ExportText(const document::DocumentContents& contents);

// One article the same way, its title as the top heading.
std::string ArticleText(const document::ArticleValues& article);

}  // namespace qm::exchange
