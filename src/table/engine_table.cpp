/*
 * Builds a stored table from its definitions, opens cursors on it and switches the index that
 * orders it. The plain settings change only while the table is inactive, and NewCursor reads them
 * whenever a cursor is made. Definitions loaded from storage go through UpdateDefinitions, which
 * mutes the change callbacks, so that storeDefs_ is raised just by changes from elsewhere.
 * CreateHandle resolves the index before it opens the cursor and attaches the database last;
 * DestroyHandle undoes this in reverse order.
 */
#include "table/engine_table.h"

#include <vector>

#include "table/database_errors.h"
#include "table/engine_table_errors.h"
#include "table/table_definitions.h"

namespace qm::table {

TEngineTable::TEngineTable() {
    FieldDefs().OnChange = [this] { DefinitionsChanged(); };
    indexDefs_.OnChange = [this] { DefinitionsChanged(); };
    masterLink_.OnMasterChange = [this] { MasterChanged(); };
    masterLink_.OnMasterDisable = [this] { MasterDisabled(); };
}

TEngineTable::~TEngineTable() {
    // The table must close while this class still exists: from the base destructor, a virtual call
    // would no longer reach the DestroyHandle defined here.
    Close();
}

template <typename Update>
void TEngineTable::UpdateDefinitions(Update&& update) {
    // Calls may nest. An inner call finds the flag already set, so outer is false and the flag
    // goes back to true on leaving; only the outermost call clears it.
    const bool outer = !updatingDefs_;
    updatingDefs_ = true;
    try {
        update();
    } catch (...) {
        // Without this, a failed load would leave the flag set, and later changes from outside
        // would no longer raise storeDefs_.
        updatingDefs_ = !outer;
        throw;
    }
    updatingDefs_ = !outer;
}

void TEngineTable::DefinitionsChanged() {
    if (!updatingDefs_) {
        storeDefs_ = true;
    }
}

void TEngineTable::SetTableName(std::string_view name) {
    CheckInactive();
    // The cut comes after the last ':' or '\', and the separator stays with the directory:
    // "C:\data\orders" gives the database "C:\data\" and the table "orders". For an in-memory
    // table the directory is dropped.
    const auto separator = name.find_last_of(":\\");
    if (separator != std::string_view::npos) {
        if (!inMemory_) {
            StoreDatabaseName(std::string(name.substr(0, separator + 1)));
        }
        name.remove_prefix(separator + 1);
    }
    tableName_ = std::string(name);
    // The list may describe the table named before, so the next UpdateIndexDefs has to read it
    // again.
    indexDefs_.SetUpdated(false);
}

void TEngineTable::SetDatabaseName(std::string name) {
    if (inMemory_) {
        StoreDatabaseName(std::string(engine::TDataSession::kMemoryDatabaseName));
        return;
    }
    TEngineDBDataSet::SetDatabaseName(std::move(name));
}

void TEngineTable::SetInMemory(bool inMemory) {
    CheckInactive();
    inMemory_ = inMemory;
    // Only switching the flag on touches the database name; switching it off leaves the memory
    // name until another is set.
    if (inMemory_) {
        StoreDatabaseName(std::string(engine::TDataSession::kMemoryDatabaseName));
    }
}

void TEngineTable::SetExclusive(bool exclusive) {
    CheckInactive();
    exclusive_ = exclusive;
}

void TEngineTable::SetReadOnly(bool readOnly) {
    CheckInactive();
    readOnly_ = readOnly;
}

std::unique_ptr<engine::TDataCursor> TEngineTable::NewCursor(bool exclusive, bool readOnly) const {
    auto cursor = std::make_unique<engine::TDataCursor>(Directory());
    // Only the cursor gets the name cut to 255 characters; tableName_ keeps its full length.
    cursor->SetTableName(std::string_view(tableName_).substr(0, kMaxTableNameLength));
    engine::TCursorOptions options;
    options.Exclusive = exclusive;
    options.ReadOnly = readOnly;
    options.InMemory = inMemory_;
    cursor->SetOptions(std::move(options));
    return cursor;
}

std::unique_ptr<engine::TDataCursor> TEngineTable::OpenTemporaryCursor() {
    if (tableName_.empty()) {
        DatabaseError(kMissingTableName);
    }
    auto cursor = NewCursor(exclusive_, readOnly_);
    cursor->ActivateCursor();
    return cursor;
}

void TEngineTable::FieldDefsFromFields() {
    for (int i = 0; i < FieldCount(); ++i) {
        const TField& field = Fields(i);
        // Calculated fields have no place in the stored record, so they give no definition.
        if (field.FieldKind() == TFieldKind::fkData) {
            FieldDefs().Add(field.FieldName(), field.DataType(), field.Size(), field.Required());
        }
    }
}

void TEngineTable::BuildTable() {
    CheckInactive();
    // Definitions that are already there win; the fields serve only when the list is empty. Adding
    // them here counts as an outside change and raises storeDefs_.
    if (FieldDefs().Count() == 0) {
        FieldDefsFromFields();
    }
    TDatabaseUse use(*this);
    // Creating a table asks for exclusive, writable access, whatever the Exclusive and ReadOnly
    // settings say.
    auto cursor = NewCursor(true, false);
    std::vector<TIndexDef> ordered = PrimaryFirst(indexDefs_.Items());
    const engine::TTableDefinition definition = TableDefinitionOf(FieldDefs(), ordered);
    // The list is moved from only after the definition has been built from it. The new order stays
    // in indexDefs_ even if creating the table then fails.
    indexDefs_.Assign(std::move(ordered));
    cursor->CreateTableFromDefinition(definition);
}

void TEngineTable::InternalInitFieldDefs() {
    UpdateDefinitions([this] {
        if (HasCursor()) {
            DeriveFieldDefs(Cursor().Fields(), FieldDefs());
            return;
        }
        // Declared before the cursor, so it is destroyed after it: the database stays in use until
        // the temporary cursor is gone.
        TDatabaseUse use(*this);
        const auto cursor = OpenTemporaryCursor();
        DeriveFieldDefs(cursor->Fields(), FieldDefs());
    });
}

void TEngineTable::UpdateIndexDefs() {
    if (indexDefs_.Updated()) {
        return;
    }
    const auto derive = [this](const engine::TDataCursor& cursor) {
        std::vector<engine::TIndexDescriptor> descriptors;
        // The bound is inclusive because position 0 comes on top of the secondary indexes: with
        // two of them, descriptors 0, 1 and 2 are read.
        for (int i = 0; i <= cursor.SecondaryIndexCount(); ++i) {
            descriptors.push_back(cursor.IndexDescriptor(i));
        }
        // The index fields are matched against the cursor's own fields, not FieldDefs(), which may
        // have been edited since.
        TFieldDefs stored;
        DeriveFieldDefs(cursor.Fields(), stored);
        DeriveIndexDefs(descriptors, stored, indexDefs_);
    };
    UpdateDefinitions([&] {
        if (HasCursor()) {
            derive(Cursor());
            return;
        }
        TDatabaseUse use(*this);
        derive(*OpenTemporaryCursor());
    });
}

std::string TEngineTable::ResolveIndex(const std::string& index, bool fieldsIndex) {
    if (index.empty()) {
        return index;
    }
    UpdateIndexDefs();
    // A plain index name is returned unchecked, leaving SelectIndexByName to deal with an unknown
    // one. Only a field list such as "A;B" has to be turned into a name.
    if (!fieldsIndex) {
        return index;
    }
    const TIndexDef* def = indexDefs_.FindForFields(index);
    if (!def) {
        DatabaseError(kNoIndexForFields, {index});
    }
    return def->Name;
}

std::unique_ptr<engine::TDataCursor> TEngineTable::CreateHandle() {
    if (tableName_.empty()) {
        DatabaseError(kMissingTableName);
    }
    TDatabaseUse use(*this);
    // The stored indexes may have changed while the table was closed. The temporary cursor that
    // rereads them is gone before the real one is activated, so the two don't compete for
    // exclusive access.
    indexDefs_.SetUpdated(false);
    const std::string index = ResolveIndex(index_, fieldsIndex_);
    auto cursor = NewCursor(exclusive_, readOnly_);
    cursor->ActivateCursor();
    // The result replaces the requested setting and is what the next opening asks for.
    readOnly_ = cursor->ReadOnly();
    cursor->SelectIndexByName(index);
    // The open table keeps the database attached until DestroyHandle.
    AttachDatabase();
    return cursor;
}

void TEngineTable::DestroyHandle(std::unique_ptr<engine::TDataCursor> cursor) noexcept {
    // The cursor has to go first, while its database is still attached.
    cursor.reset();
    DetachDatabase();
}

void TEngineTable::OpenCursorComplete() {
    UpdateIndexDefs();
    CheckMasterRange();
}

void TEngineTable::SetIndex(std::string index, bool fieldsIndex) {
    if (Active()) {
        CheckBrowseMode();
    }
    if (index == index_ && fieldsIndex == fieldsIndex_) {
        return;
    }
    if (Active()) {
        // Resolving comes before any change, so a field list without an index fails with the old
        // order and range intact.
        const std::string name = ResolveIndex(index, fieldsIndex);
        // The range is expressed in the old index's key fields and would mean nothing under the
        // new one; CheckMasterRange sets the master's range again below.
        ResetRange();
        UpdateCursorPos();
        Cursor().SelectIndexByName(name);
        ClearActiveIndex();
        ReadActiveIndex();
        CheckMasterRange();
    }
    // Stored only after the cursor has switched, so a failure above leaves the settings naming the
    // old index. On a closed table they are just kept for CreateHandle to resolve.
    index_ = std::move(index);
    fieldsIndex_ = fieldsIndex;
    if (Active()) {
        Resync(false);
    }
}

}  // namespace qm::table
