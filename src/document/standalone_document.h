#pragma once

#include <string>

#include "document/document_core.h"
#include "engine/data_session.h"
#include "engine/file_list.h"
#include "table/engine_sessions.h"

namespace qm::document {

// A document core in an engine session of its own, set up and empty, for
// working on a document file beside whatever the program has open.
class TStandaloneDocument {
public:
    TStandaloneDocument();

    TDocumentCore& Core() { return core_; }

private:
    static std::string NextSessionName();

    engine::TFileList files_;
    engine::TDataSession session_{files_};
    std::string sessionName_ = NextSessionName();
    table::TSessionRegistration registration_{sessionName_, session_};
    TDocumentCore core_{sessionName_};
};

}  // namespace qm::document
