/*
 * Keeps one link's view of its dataset: the cached active and editing flags, and a band of
 * bufferCount_ rows that begins at dataset buffer firstRecord_. Notifications arrive in DataEvent,
 * which brings the flags or the band up to date before it calls the matching virtual hook. Rows
 * given to or returned by the public methods are relative to firstRecord_.
 */
#include "table/data_link.h"

#include <algorithm>

#include "table/data_source.h"
#include "table/dataset.h"

namespace qm::table {

TDataLink::~TDataLink() {
    if (source_) {
        source_->RemoveLink(this);
    }
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source == source_) {
        return;
    }
    if (source_) {
        source_->RemoveLink(this);
    }
    source_ = source;
    if (source_) {
        source_->AddLink(this);
    }
    UpdateState();
}

TDataSet* TDataLink::DataSet() const {
    return source_ ? source_->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    UpdateState();
}

// A count of 0 or less becomes 1. The source is told first, so the dataset can resize its window
// before the band is fitted into it.
void TDataLink::SetBufferCount(int count) {
    bufferCount_ = std::max(1, count);
    if (source_) {
        source_->BufferCountChanged();
    }
    if (active_) {
        KeepActiveInView();
    }
}

int TDataLink::ActiveRecord() const {
    return active_ ? DataSet()->ActiveRecord() - firstRecord_ : 0;
}

void TDataLink::SetActiveRecord(int row) {
    if (active_) {
        DataSet()->SetActiveRecord(firstRecord_ + row);
    }
}

// With 10 buffered records, firstRecord_ 8 and bufferCount_ 5, two rows hold records.
int TDataLink::RecordCount() const {
    return active_ ? std::clamp(DataSet()->BufferedRecords() - firstRecord_, 0, bufferCount_) : 0;
}

bool TDataLink::Edit() {
    if (source_ && !readOnly_) {
        source_->Edit();
    }
    // The source's Edit changes the dataset's state, and that comes back through UpdateState, so
    // editing_ is read only after the call.
    return editing_;
}

void TDataLink::UpdateState() {
    TDataSet* dataSet = DataSet();
    const bool active = source_ && source_->Enabled() && dataSet && dataSet->Active();
    if (active != active_) {
        active_ = active;
        firstRecord_ = 0;
        if (active_) {
            KeepActiveInView();
        }
        ActiveChanged();
    }
    const bool editing =
        active_ && !readOnly_ &&
        (IsEditingState(dataSet->State()) || dataSet->State() == TDataSetState::dsSetKey);
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

void TDataLink::KeepActiveInView() {
    const int active = DataSet()->ActiveRecord();
    if (active < firstRecord_) {
        firstRecord_ = active;
    } else if (active >= firstRecord_ + bufferCount_) {
        // With 3 rows from buffer 0 and active record 4, the band moves to 2 and shows buffers 2
        // to 4.
        firstRecord_ = active - bufferCount_ + 1;
    }
    firstRecord_ = std::max(0, firstRecord_);
}

void TDataLink::DataEvent(TDataEvent event, TField* field, int distance) {
    // Handled before the active test, because an inactive link learns here that it has become
    // active.
    if (event == TDataEvent::deUpdateState) {
        UpdateState();
        return;
    }
    if (!active_) {
        return;
    }
    switch (event) {
        case TDataEvent::deFieldChange:
            RecordChanged(field);
            break;
        case TDataEvent::deRecordChange:
            RecordChanged(nullptr);
            break;
        case TDataEvent::deDataSetChange:
            KeepActiveInView();
            DataSetChanged();
            break;
        case TDataEvent::deDataSetScroll: {
            // The record this link showed first now stands `distance` buffers earlier.
            const int shownFirst = firstRecord_ - distance;
            // With 3 rows, firstRecord_ 4, distance 1 and active record 6, the old first row is
            // now buffer 3, the band moves to 4, and the hook gets 1.
            firstRecord_ = shownFirst;
            KeepActiveInView();
            DataSetScrolled(firstRecord_ - shownFirst);
            break;
        }
        case TDataEvent::deLayoutChange:
            KeepActiveInView();
            LayoutChanged();
            break;
        case TDataEvent::deUpdateRecord:
            UpdateRecord();
            break;
        case TDataEvent::deCheckBrowseMode:
            CheckBrowseMode();
            break;
        case TDataEvent::deFocusControl:
            FocusControl(field);
            break;
        case TDataEvent::deUpdateState:
            break;
    }
}

}  // namespace qm::table
