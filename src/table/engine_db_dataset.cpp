/*
 * Ties a dataset to its database through a counted attachment. The first AttachDatabase finds the
 * session and opens the directory, later ones only raise the count, and the DetachDatabase that
 * brings it back to zero closes the directory.
 */
#include "table/engine_db_dataset.h"

#include "table/database_errors.h"
#include "table/engine_sessions.h"
#include "table/engine_table_errors.h"

namespace qm::table {

void TEngineDBDataSet::SetDatabaseName(std::string name) {
    CheckInactive();
    if (Attached()) {
        DatabaseError(kDatabaseOpen);
    }
    databaseName_ = std::move(name);
}

void TEngineDBDataSet::SetSessionName(std::string name) {
    CheckInactive();
    sessionName_ = std::move(name);
}

void TEngineDBDataSet::AttachDatabase() {
    if (attachments_ == 0) {
        engine::TDataSession& session = SessionNamed(sessionName_);
        directory_ = InMemoryDatabase()
                         ? &session.OpenDirectory(engine::TDataSession::kMemoryDatabaseName, "")
                         : &session.OpenDirectory(databaseName_, databaseName_);
        session_ = &session;
    }
    // Counted last, so that a throw from the lookup or the open leaves the dataset unattached.
    ++attachments_;
}

void TEngineDBDataSet::DetachDatabase() noexcept {
    if (attachments_ == 0 || --attachments_ > 0) {
        return;
    }
    session_->CloseDirectory(*directory_);
    directory_ = nullptr;
    session_ = nullptr;
}

}  // namespace qm::table
