// Following a master dataset through the master data link.
#include "table/data_source.h"
#include "table/database_errors.h"
#include "table/engine_table.h"
#include "table/engine_table_errors.h"

namespace qm::table {

void TEngineTable::SetMasterSource(TDataSource* source) {
    // A null source skips the check and simply ends the link.
    if (source && source->IsLinkedTo(*this)) {
        DatabaseError(kCircularDataLink);
    }
    masterLink_.SetSource(source);
}

void TEngineTable::SetMasterFields(std::string names) {
    if (names != masterLink_.FieldNames()) {
        masterLink_.SetFieldNames(std::move(names));
    }
}

void TEngineTable::MasterChanged() {
    CheckBrowseMode();
    SetLinkRanges(masterLink_.Fields());
    // The move to the first record happens only if ApplyRange returns true; otherwise the position
    // stays.
    if (ApplyRange()) {
        First();
    }
}

void TEngineTable::MasterDisabled() {
    CheckBrowseMode();
    UpdateCursorPos();
    if (ResetRange()) {
        Resync(false);
    }
}

// Unlike MasterChanged, this doesn't move to the first record: SetIndex, for one, resyncs by
// itself afterwards.
void TEngineTable::CheckMasterRange() {
    if (Linked()) {
        SetLinkRanges(masterLink_.Fields());
        ApplyRange();
    }
}

void TEngineTable::DoOnNewRecord() {
    if (Linked()) {
        const auto& masterFields = masterLink_.Fields();
        for (std::size_t i = 0; i < masterFields.size(); ++i) {
            // Fields pair by position: the first master field fills the first index field, so
            // MasterFields must follow the index's key order.
            IndexField(static_cast<int>(i)).SetValue(masterFields[i]->Value());
        }
    }
    // Called last, so the base class's handling already finds the key values filled in.
    TEngineDBDataSet::DoOnNewRecord();
}

}  // namespace qm::table
