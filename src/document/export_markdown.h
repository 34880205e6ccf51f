#pragma once

#include <string>

#include "document/document_contents.h"

namespace qm::document {

// CommonMark: a level-1 heading per topic, a level-2 heading per article,
// bodies through the rich-text Markdown renderer (links only to safe
// targets).
std::string ExportMarkdown(const DocumentContents& contents);

}  // namespace qm::document
