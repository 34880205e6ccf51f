#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_table.h"
#include "engine/table_definition_check.h"

namespace qm::engine {

class TDataSession;

// How a cursor opens a table.
struct TTableOpenOptions {
    std::string Name;
    bool InMemory = true;
    bool Exclusive = false;
    bool Temporary = false;
    bool Sequential = false;
    // Set when the opener is a clone of a cursor already on the table; it
    // may then share a table opened exclusively.
    bool Joining = false;
    TPasswordRequest PasswordRequest;
};

struct TTableResult {
    // 0, or a negated engine error code.
    int Code = 0;
    TDataTable* Table = nullptr;
};

// The tables of one database. Refusals of the directory itself come back
// as negated engine codes (-11010 for a name without a base, -11013 for a
// table in use); failures in the definition or the files are raised as
// engine errors naming the table.
class TDataDirectory {
public:
    TDataDirectory(TDataSession& session, std::string databaseName, std::string path);
    ~TDataDirectory();
    TDataDirectory(const TDataDirectory&) = delete;
    TDataDirectory& operator=(const TDataDirectory&) = delete;

    TDataSession& Session() const { return session_; }
    const std::string& DatabaseName() const { return databaseName_; }
    // Empty for the in-memory database; else ends in a separator.
    const std::string& Path() const { return path_; }
    const std::string& ResolvedPath() const { return resolvedPath_; }

    // Checks the definition, builds the three files and closes them again,
    // which writes their headers; no table object is left behind. 13060
    // when the table exists and overwriting was not asked for. A build that
    // fails removes the files it made.
    int CreateTableInDirectory(const TTableDefinition& definition);
    // The table opened for one more cursor.
    TTableResult OpenTableInDirectory(const TTableOpenOptions& options);
    // Drops one cursor's use; the last one closes the files and forgets the
    // table object (its memory files stay in the file list).
    int CloseTableInDirectory(TDataTable& table, bool discardTemporary);
    int DeleteTableInDirectory(std::string_view name, bool inMemory);
    // Gives the table's files the names of `newName`; -13060 when a table of
    // that name exists.
    int RenameTableInDirectory(std::string_view name, std::string_view newName, bool inMemory);
    // Renames each existing file of the table to the backup name of its
    // kind, replacing an older backup.
    int RenameTableToBackup(std::string_view name, bool inMemory);
    // A known table object, or a data file in the file list (or on disk).
    bool TableExists(std::string_view name, bool inMemory) const;

    // The table object of that name and kind while some cursor has it open.
    TDataTable* FindTable(std::string_view name, bool inMemory) const;
    std::size_t TableCount() const { return tables_.size(); }

    // Tables opened while a transaction is under way start one at once.
    bool InTransaction() const { return inTransaction_; }
    void StartTransaction();
    void CommitTransaction();
    void RollbackTransaction();

private:
    std::unique_ptr<TDataTable> MakeTable(std::string_view tableName, bool inMemory);
    TDataTable& AddTable(std::unique_ptr<TDataTable> table);
    void DropTable(const TDataTable& table);
    // Drops the table's in-memory state before its files are deleted or
    // renamed; false while a cursor still uses it.
    bool ForgetIdleTable(std::string_view name, bool inMemory);

    TDataSession& session_;
    std::string databaseName_;
    std::string path_;
    std::string resolvedPath_;
    std::vector<std::unique_ptr<TDataTable>> tables_;
    bool inTransaction_ = false;
};

}  // namespace qm::engine
