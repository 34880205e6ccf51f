#pragma once

#include <string>

#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "table/engine_dataset.h"

namespace qm::table {

// An engine dataset that belongs to a database (a directory of tables) of a
// session, and attaches to it while it is open or working on its table.
class TEngineDBDataSet : public TEngineDataSet {
public:
    const std::string& DatabaseName() const { return databaseName_; }
    // Only while closed, and not while attached to the database.
    virtual void SetDatabaseName(std::string name);
    const std::string& SessionName() const { return sessionName_; }
    // Only while closed; empty means the default session.
    void SetSessionName(std::string name);

protected:
    // Keeps the dataset attached to its database for the guard's lifetime.
    class TDatabaseUse {
    public:
        explicit TDatabaseUse(TEngineDBDataSet& dataSet) : dataSet_(dataSet) {
            dataSet_.AttachDatabase();
        }
        ~TDatabaseUse() { dataSet_.DetachDatabase(); }
        TDatabaseUse(const TDatabaseUse&) = delete;
        TDatabaseUse& operator=(const TDatabaseUse&) = delete;

    private:
        TEngineDBDataSet& dataSet_;
    };

    // Opens the database in the session on the first attachment.
    void AttachDatabase();
    void DetachDatabase() noexcept;
    bool Attached() const { return directory_ != nullptr; }
    // The attached database.
    engine::TDataDirectory& Directory() const { return *directory_; }
    // Whether the database is the session's in-memory one.
    virtual bool InMemoryDatabase() const { return false; }
    void StoreDatabaseName(std::string name) { databaseName_ = std::move(name); }

private:
    std::string databaseName_;
    std::string sessionName_;
    engine::TDataSession* session_ = nullptr;
    engine::TDataDirectory* directory_ = nullptr;
    int attachments_ = 0;
};

}  // namespace qm::table
