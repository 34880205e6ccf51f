#pragma once

#include <string>

#include "engine/data_session.h"
#include "engine/file_list.h"
#include "table/engine_sessions.h"

namespace qm::document {

// An engine session of its own, registered under a name no other has, for
// document tables that must never meet another document's in one database.
class TPrivateSession {
public:
    TPrivateSession();
    TPrivateSession(const TPrivateSession&) = delete;
    TPrivateSession& operator=(const TPrivateSession&) = delete;

    const std::string& Name() const { return name_; }

private:
    static std::string NextName();

    engine::TFileList files_;
    engine::TDataSession session_{files_};
    std::string name_ = NextName();
    table::TSessionRegistration registration_{name_, session_};
};

}  // namespace qm::document
