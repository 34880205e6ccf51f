#pragma once

namespace qm::table {

// Notifications a dataset sends through its data sources to their data links.
enum class TDataEvent {
    deFieldChange,      // a field of the current record changed (carries the field)
    deRecordChange,     // the current record changed as a whole
    deDataSetChange,    // the buffered records were read anew
    deDataSetScroll,    // the current record moved (carries how far the buffers shifted)
    deLayoutChange,     // the field list changed
    deUpdateRecord,     // controls are to write their pending edits into the fields
    deUpdateState,      // the dataset's state (or its being open) changed
    deCheckBrowseMode,  // the dataset is about to post or move: followers settle their edits
    deFocusControl,     // the control showing the field is to take the focus (carries the field)
};

}  // namespace qm::table
