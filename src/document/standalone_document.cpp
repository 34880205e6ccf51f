#include "document/standalone_document.h"

#include <atomic>

namespace qm::document {

TStandaloneDocument::TStandaloneDocument() {
    core_.SetUpDocumentTables();
}

std::string TStandaloneDocument::NextSessionName() {
    static std::atomic<unsigned> counter{0};
    return "Standalone document " + std::to_string(++counter);
}

}  // namespace qm::document
