/*
 * Keeps the list of tables known in one database directory and hands the same table object to
 * every cursor that opens the same name and storage kind. The first open reads the files, later
 * ones only add a cursor, and the table leaves the list when its last user closes it. Creating,
 * deleting and renaming refuse a table in use. Expected refusals mostly come back as negative
 * codes, while failures in the table's own file work pass through as exceptions once the list is
 * tidy. A transaction flag shared by all of this lets tables opened midway join the running
 * transaction.
 */
#include "engine/data_directory.h"

#include <algorithm>
#include <filesystem>

#include "engine/data_session.h"
#include "engine/data_table.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/file_list.h"
#include "engine/scope_exit.h"
#include "engine/table_names.h"

namespace qm::engine {
namespace {

std::string WithTrailingSeparator(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

FileKind KindOf(bool inMemory) {
    return inMemory ? FileKind::Memory : FileKind::Disk;
}

}  // namespace

TDataDirectory::TDataDirectory(TDataSession& session, std::string databaseName, std::string path)
    : session_(session), databaseName_(std::move(databaseName)) {
    // The memory database has no place on disk, so both paths stay empty.
    if (SameFileName(databaseName_, TDataSession::kMemoryDatabaseName))
        return;
    path_ = WithTrailingSeparator(path.empty() ? session.StartDirectory() : std::move(path));
    // The path is made absolute and its dots are folded by text alone: "data/../db" seen from /srv
    // becomes "/srv/db/". Symbolic links are not followed.
    resolvedPath_ = WithTrailingSeparator(
        std::filesystem::absolute(std::filesystem::path(path_)).lexically_normal().string());
}

TDataDirectory::~TDataDirectory() = default;

std::unique_ptr<TDataTable> TDataDirectory::MakeTable(std::string_view tableName, bool inMemory) {
    return std::make_unique<TDataTable>(*this, tableName, inMemory);
}

TDataTable& TDataDirectory::AddTable(std::unique_ptr<TDataTable> table) {
    tables_.push_back(std::move(table));
    return *tables_.back();
}

void TDataDirectory::DropTable(const TDataTable& table) {
    // The list owns its tables, so erasing the entry destroys the object; the reference passed in
    // is dead afterwards.
    std::erase_if(tables_, [&](const auto& known) { return known.get() == &table; });
}

// Clears the way for work on a table's files. False means that cursors still use the table; a name
// that is not in the list gives true.
bool TDataDirectory::ForgetIdleTable(std::string_view name, bool inMemory) {
    TDataTable* known = FindTable(name, inMemory);
    if (known == nullptr)
        return true;
    if (known->UseCount() > 0)
        return false;
    DropTable(*known);
    return true;
}

TDataTable* TDataDirectory::FindTable(std::string_view name, bool inMemory) const {
    const std::string tableName = TableNameOf(name);
    const auto found = std::find_if(tables_.begin(), tables_.end(), [&](const auto& table) {
        // A memory table and a disk table may share a name, so both parts have to match.
        return table->InMemory() == inMemory && SameFileName(table->TableName(), tableName);
    });
    return found == tables_.end() ? nullptr : found->get();
}

bool TDataDirectory::TableExists(std::string_view name, bool inMemory) const {
    // A table in the list counts as existing without a look at the files.
    if (FindTable(name, inMemory) != nullptr)
        return true;
    const std::string dataFile = TableFileNames::For(TableNameOf(name), path_).Data;
    return session_.Files().ListedFileExists(dataFile, KindOf(inMemory));
}

int TDataDirectory::CreateTableInDirectory(const TTableDefinition& definition) {
    const std::string tableName = TableNameOf(definition.Name);
    // The session knows the password while the table is made.
    const bool lendPassword = definition.Encrypted && !session_.HasPassword(definition.Password);
    if (lendPassword)
        session_.AddPassword(definition.Password);
    // Set up before the definition is checked, so a lent password is taken back on every way out.
    // One the session already had is left there.
    TScopeExit forget([&] {
        if (lendPassword)
            session_.RemovePassword(definition.Password);
    });

    const TCheckedDefinition checked = CheckTableDefinition(definition, tableName);
    if (!definition.Overwrite && TableExists(tableName, definition.InMemory)) {
        RaiseRecorded(kTableExists, tableName, "", "", "");
    }
    if (BareFileName(tableName).empty())
        return -kInvalidPath;
    TDataTable* known = FindTable(tableName, definition.InMemory);
    // Even a definition that may overwrite cannot replace a table that cursors have open.
    if (known != nullptr && known->UseCount() > 0)
        return -kAccessDenied;
    TDataTable& table =
        known != nullptr ? *known : AddTable(MakeTable(tableName, definition.InMemory));
    table.SetFlags(TTableFlags{true, definition.Temporary, false});
    // A failed build is abandoned and its table dropped, so no half-made table stays in the list,
    // and the first exception goes on to the caller.
    try {
        table.BuildTableFiles(definition, checked);
    } catch (...) {
        try {
            table.AbandonBuild();
        } catch (const EEngineError&) {
            // The build's own failure is the one to report.
        }
        DropTable(table);
        throw;
    }
    // A created table is closed and forgotten again, even if the close raises; opening it later
    // starts from a new object. Declared after the password guard, this one runs first, so the
    // password is still known while the table goes.
    TScopeExit drop([&] { DropTable(table); });
    table.CloseTableFiles(false);
    return 0;
}

TTableResult TDataDirectory::OpenTableInDirectory(const TTableOpenOptions& options) {
    const std::string tableName = TableNameOf(options.Name);
    if (BareFileName(tableName).empty())
        return {-kInvalidPath};
    TDataTable* known = FindTable(tableName, options.InMemory);
    if (known != nullptr && known->UseCount() > 0) {
        // Exclusive use on either side bars a second cursor, unless it joins as a clone does. A
        // joining cursor passes even when its own options say exclusive.
        if ((known->Exclusive() || options.Exclusive) && !options.Joining)
            return {-kAccessDenied};
        // The table keeps the flags and files of its first open; the options of later cursors do
        // not alter them.
        known->AddCursor();
        return {0, known};
    }
    TDataTable& table =
        known != nullptr ? *known : AddTable(MakeTable(tableName, options.InMemory));
    table.SetFlags(TTableFlags{options.Exclusive, options.Temporary, options.Sequential});
    try {
        table.OpenTableFiles(options.PasswordRequest);
        // A table opened during a transaction has to start its own part, or the commit or rollback
        // that runs over the whole list would meet a table that never began.
        if (inTransaction_)
            table.StartTableTransaction();
    } catch (...) {
        DropTable(table);
        throw;
    }
    return {0, &table};
}

int TDataDirectory::CloseTableInDirectory(TDataTable& table, bool discardTemporary) {
    // The table is looked up by address before anything is read from it, so a table already
    // dropped is answered with a code and not touched.
    const bool known = std::any_of(tables_.begin(), tables_.end(),
                                   [&](const auto& entry) { return entry.get() == &table; });
    if (!known || !table.IsOpen())
        return -kInvalidPath;
    // The use count is read after the close, also when the close raises, so the table stays listed
    // as long as other cursors hold it.
    TScopeExit drop([&] {
        if (table.UseCount() == 0)
            DropTable(table);
    });
    table.CloseTableFiles(discardTemporary);
    return 0;
}

int TDataDirectory::DeleteTableInDirectory(std::string_view name, bool inMemory) {
    // Forgetting comes before the existence test, so that TableExists answers from the files and
    // not from an idle entry in the list.
    if (!ForgetIdleTable(name, inMemory))
        return -kAccessDenied;
    if (!TableExists(name, inMemory))
        return -kInvalidPath;
    // The table object made here never enters the list; it does its file work and is gone at the
    // end of the statement.
    MakeTable(name, inMemory)->RemoveTableFiles();
    return 0;
}

int TDataDirectory::RenameTableInDirectory(std::string_view name, std::string_view newName,
                                           bool inMemory) {
    if (!ForgetIdleTable(name, inMemory))
        return -kAccessDenied;
    if (!TableExists(name, inMemory) || BareFileName(TableNameOf(newName)).empty()) {
        return -kInvalidPath;
    }
    // The new name must be free, so renaming a table to the name it already has is refused too.
    if (TableExists(newName, inMemory))
        return -kTableExists;
    MakeTable(name, inMemory)->RenameTableFiles(newName);
    return 0;
}

int TDataDirectory::RenameTableToBackup(std::string_view name, bool inMemory) {
    if (!ForgetIdleTable(name, inMemory))
        return -kAccessDenied;
    if (!TableExists(name, inMemory))
        return -kInvalidPath;
    MakeTable(name, inMemory)->RenameTableFilesToBackup();
    return 0;
}

void TDataDirectory::StartTransaction() {
    // The flag outlives the loop, so OpenTableInDirectory can bring in tables that are not in the
    // list yet.
    inTransaction_ = true;
    for (const auto& table : tables_)
        table->StartTableTransaction();
}

void TDataDirectory::CommitTransaction() {
    // With the flag cleared, tables opened from now on start no transaction; those listed are
    // committed one after another.
    inTransaction_ = false;
    for (const auto& table : tables_)
        table->CommitTableTransaction(true);
}

void TDataDirectory::RollbackTransaction() {
    inTransaction_ = false;
    for (const auto& table : tables_)
        table->RollbackTableTransaction();
}

}  // namespace qm::engine
