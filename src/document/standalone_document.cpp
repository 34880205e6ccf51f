/*
 * Sets up the document tables once the core exists; the session is declared before the core
 * because the core is constructed from its name.
 */
#include "document/standalone_document.h"

namespace qm::document {

TStandaloneDocument::TStandaloneDocument() {
    core_.SetUpDocumentTables();
}

}  // namespace qm::document
