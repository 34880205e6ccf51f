#pragma once

#include "document/document_core.h"
#include "document/private_session.h"

namespace qm::document {

// A document core in an engine session of its own, set up and empty, for
// working on a document file beside whatever the program has open.
class TStandaloneDocument {
public:
    TStandaloneDocument();

    TDocumentCore& Core() { return core_; }

private:
    TPrivateSession session_;
    TDocumentCore core_{session_.Name()};
};

}  // namespace qm::document
