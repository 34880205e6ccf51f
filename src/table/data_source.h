#pragma once

#include <functional>
#include <vector>

#include "table/data_event.h"
#include "table/dataset_state.h"

namespace qm::table {

class TDataLink;
class TDataSet;
class TField;

// Connects one dataset to any number of data links (controls, detail
// datasets) and passes the dataset's notifications on to them.
class TDataSource {
public:
    TDataSource() = default;
    explicit TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    // A disabled source shows its links an inactive dataset.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // When set, a link asking to edit puts a browsing dataset into edit.
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }
    // The dataset's state as the links see it.
    TDataSetState State() const;
    void Edit();
    // Whether this source's dataset is `dataSet` or follows it through a chain
    // of master sources.
    bool IsLinkedTo(const TDataSet& dataSet) const;

    std::function<void(TDataSource&)> OnStateChange;
    // The current record or one of its fields (the field, or null for the whole record) changed.
    std::function<void(TDataSource&, TField*)> OnDataChange;
    std::function<void(TDataSource&)> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;

    void DataEvent(TDataEvent event, TField* field, int distance);
    void DataSetDestroyed();
    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);
    int MaxBufferCount() const;
    void BufferCountChanged();

    TDataSet* dataSet_ = nullptr;
    std::vector<TDataLink*> links_;
    bool enabled_ = true;
    bool autoEdit_ = true;
    TDataSetState reportedState_ = TDataSetState::dsInactive;
};

}  // namespace qm::table
