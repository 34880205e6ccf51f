#pragma once

#include <string>

#include "document/document_contents.h"

namespace qm::document {

// UTF-8 plain text: topics underlined with '=', article titles with '-',
// bodies as plain text.
std::string ExportText(const DocumentContents& contents);

}  // namespace qm::document
