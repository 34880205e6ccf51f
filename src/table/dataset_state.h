#pragma once

namespace qm::table {

// What a dataset is doing, and so which record buffer its fields read and write.
enum class TDataSetState {
    dsInactive,      // closed
    dsBrowse,        // open, moving between records
    dsEdit,          // changing the current record
    dsInsert,        // filling a new record
    dsSetKey,        // filling a key buffer for a search or range
    dsCalcFields,    // computing calculated fields of a fetched record
    dsFilter,        // deciding whether a fetched record is shown
    dsNewValue,      // reading or writing the value a change brings
    dsOldValue,      // reading the stored value of the record being changed
    dsInternalCalc,  // the storage computing its own derived fields
};

// Edit and insert: the states in which a record is being changed.
constexpr bool IsEditingState(TDataSetState state) {
    return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

// The states in which a field value may be written.
constexpr bool IsWritableState(TDataSetState state) {
    switch (state) {
        case TDataSetState::dsEdit:
        case TDataSetState::dsInsert:
        case TDataSetState::dsSetKey:
        case TDataSetState::dsCalcFields:
        case TDataSetState::dsFilter:
        case TDataSetState::dsNewValue:
        case TDataSetState::dsInternalCalc:
            return true;
        default:
            return false;
    }
}

}  // namespace qm::table
