#pragma once

#include "document/document_contents.h"
#include "document/document_tables.h"

namespace qm::document {

// Every topic and article of the tables, each table in its index "index"
// order.
DocumentContents ReadContents(TDocumentTables& tables);

// Inserts the topics in order, then the articles in order, into the
// tables; the engine numbers the records.
void WriteContents(const DocumentContents& contents, TDocumentTables& tables);

}  // namespace qm::document
