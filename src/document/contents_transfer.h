#pragma once

#include "document/document_contents.h"
#include "document/document_core.h"

namespace qm::document {

// Every topic and article of the document, each table in its index "index"
// order, every body read in full.
DocumentContents ReadContents(TDocumentCore& core);

// Adds the topics in order, then the articles in order, as the program's
// commands add them; the engine numbers the records.
void WriteContents(const DocumentContents& contents, TDocumentCore& core);

}  // namespace qm::document
