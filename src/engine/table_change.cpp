/*
 * Begins, ends or undoes a change on a table's data, index and blob files together, with the
 * object's lifetime deciding which.
 */
#include "engine/table_change.h"

#include "engine/data_table.h"

namespace qm::engine {

TTableChange::TTableChange(TDataTable& table) : table_(table) {
    const TChangeStep* step = &table.ChangeStep();
    try {
        table.DataFile().BeginChange(step);
        table.IndexFile().BeginChange(step);
        table.BlobFile().BeginChange(step);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the change is ended here; no
        // record has been altered yet that would need undoing.
        Commit();
        throw;
    }
}

TTableChange::~TTableChange() {
    if (committed_)
        return;
    table_.DataFile().UndoChange();
    table_.IndexFile().UndoChange();
    table_.BlobFile().UndoChange();
}

void TTableChange::Commit() {
    committed_ = true;
    table_.DataFile().EndChange();
    table_.IndexFile().EndChange();
    table_.BlobFile().EndChange();
}

}  // namespace qm::engine
