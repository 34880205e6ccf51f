/*
 * Passes a dataset's notifications down to its links and the links' buffer needs up to the
 * dataset. DataEvent serves the links first and the source's own handlers after them. links_ holds
 * plain pointers that the source does not own, so links register and remove themselves, and the
 * destructors on either side cut the tie.
 */
#include "table/data_source.h"

#include <algorithm>

#include "table/data_link.h"
#include "table/dataset.h"

namespace qm::table {

TDataSource::~TDataSource() {
    for (auto* link : links_) {
        // Cleared directly, since RemoveLink would change links_ under this loop. UpdateState then
        // finds no dataset and turns the link inactive.
        link->source_ = nullptr;
        link->UpdateState();
    }
    if (dataSet_) {
        dataSet_->RemoveSource(this);
    }
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) {
        return;
    }
    // The links let go of the old dataset before they take up the new one.
    if (dataSet_) {
        dataSet_->RemoveSource(this);
        dataSet_ = nullptr;
        // With dataSet_ null the links go inactive here, so a move between two open datasets still
        // reaches them as a change.
        DataEvent(TDataEvent::deUpdateState, nullptr, 0);
    }
    dataSet_ = dataSet;
    if (dataSet_) {
        dataSet_->AddSource(this);
        DataEvent(TDataEvent::deUpdateState, nullptr, 0);
    }
}

void TDataSource::SetEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    DataEvent(TDataEvent::deUpdateState, nullptr, 0);
}

TDataSetState TDataSource::State() const {
    return dataSet_ && enabled_ ? dataSet_->State() : TDataSetState::dsInactive;
}

void TDataSource::Edit() {
    // State() answers dsBrowse only for an enabled source with a dataset, so dataSet_ needs no
    // test of its own.
    if (autoEdit_ && State() == TDataSetState::dsBrowse) {
        dataSet_->Edit();
    }
}

bool TDataSource::IsLinkedTo(const TDataSet& dataSet) const {
    for (const TDataSource* source = this; source && source->dataSet_;
         source = source->dataSet_->MasterDataSource()) {
        if (source->dataSet_ == &dataSet) {
            return true;
        }
    }
    return false;
}

void TDataSource::DataEvent(TDataEvent event, TField* field, int distance) {
    // State updates pass even through a disabled source, as this is how links learn that it was
    // disabled. OnStateChange runs only when the state differs from the one last reported.
    if (event == TDataEvent::deUpdateState) {
        if (State() != reportedState_) {
            reportedState_ = State();
            if (OnStateChange) {
                OnStateChange(*this);
            }
        }
    } else if (!enabled_) {
        return;
    }
    // The loop runs over a copy, because a link's hook may add or remove links.
    for (auto* link : std::vector<TDataLink*>(links_)) {
        link->DataEvent(event, field, distance);
    }
    switch (event) {
        case TDataEvent::deFieldChange:
        case TDataEvent::deRecordChange:
        case TDataEvent::deDataSetChange:
        case TDataEvent::deDataSetScroll:
        case TDataEvent::deLayoutChange:
            if (OnDataChange) {
                OnDataChange(*this, event == TDataEvent::deFieldChange ? field : nullptr);
            }
            break;
        case TDataEvent::deUpdateRecord:
            if (OnUpdateData) {
                OnUpdateData(*this);
            }
            break;
        default:
            break;
    }
}

void TDataSource::DataSetDestroyed() {
    // The dataset is being destroyed, so the pointer is dropped without calling RemoveSource on
    // it.
    dataSet_ = nullptr;
    DataEvent(TDataEvent::deUpdateState, nullptr, 0);
}

void TDataSource::AddLink(TDataLink* link) {
    links_.push_back(link);
    BufferCountChanged();
}

void TDataSource::RemoveLink(TDataLink* link) {
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
    BufferCountChanged();
}

int TDataSource::MaxBufferCount() const {
    int count = 1;
    for (const auto* link : links_) {
        count = std::max(count, link->BufferCount());
    }
    return count;
}

void TDataSource::BufferCountChanged() {
    if (dataSet_) {
        dataSet_->UpdateBufferCount();
    }
}

}  // namespace qm::table
