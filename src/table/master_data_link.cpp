/*
 * Turns changes in the master into the two callbacks a detail follows. New names, a new source or
 * a change of activity or layout lead to ActiveChanged, which resolves the fields again before it
 * notifies; RecordChanged works from the list that left behind.
 */
#include "table/master_data_link.h"

#include <algorithm>

#include "table/dataset.h"
#include "table/names.h"

namespace qm::table {

void TMasterDataLink::SetFieldNames(std::string names) {
    fieldNames_ = std::move(names);
    ActiveChanged();
}

void TMasterDataLink::SetSource(TDataSource* source) {
    const bool wasActive = Active();
    const bool changed = source != DataSource();
    SetDataSource(source);
    // Covers a swap between two active masters, where activity alone shows no change.
    if (changed && wasActive && Active()) {
        ActiveChanged();
    }
}

void TMasterDataLink::ActiveChanged() {
    fields_.clear();
    if (Active()) {
        try {
            for (const std::string& name : SplitFieldNames(fieldNames_)) {
                fields_.push_back(&DataSet()->FieldByName(name));
            }
        } catch (...) {
            // A partial list must not survive a throw; while it is empty, RecordChanged stays
            // quiet.
            fields_.clear();
            throw;
        }
    }
    if (!detail_.Active()) {
        return;
    }
    if (Active() && !fields_.empty()) {
        OnMasterChange();
    } else {
        OnMasterDisable();
    }
}

void TMasterDataLink::RecordChanged(TField* field) {
    if (DataSet()->State() == TDataSetState::dsSetKey || !detail_.Active() || fields_.empty()) {
        return;
    }
    // A null field counts as a change to the whole record.
    if (field == nullptr || std::find(fields_.begin(), fields_.end(), field) != fields_.end()) {
        OnMasterChange();
    }
}

void TMasterDataLink::CheckBrowseMode() {
    if (detail_.Active()) {
        detail_.CheckBrowseMode();
    }
}

}  // namespace qm::table
