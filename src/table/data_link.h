#pragma once

#include "table/data_event.h"

namespace qm::table {

class TDataSet;
class TDataSource;
class TField;

// A follower of a dataset through a data source: a control showing fields, or
// a dataset following another. Derived links override the notifications they
// care about. A link sees BufferCount records around the dataset's current one.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // The source is enabled and its dataset open.
    bool Active() const { return active_; }
    // The dataset is in edit, insert or set-key and this link is not read-only.
    bool Editing() const { return editing_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    int BufferCount() const { return bufferCount_; }
    void SetBufferCount(int count);
    // The dataset's current record as a row of this link's records, 0-based.
    int ActiveRecord() const;
    // Makes another of this link's rows the dataset's current buffered record.
    void SetActiveRecord(int row);
    // How many of this link's rows hold records.
    int RecordCount() const;

    // Puts the dataset into edit when the source allows; returns Editing().
    bool Edit();
    // Writes the control's pending edit into its field.
    void UpdateRecord() { UpdateData(); }

protected:
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    // The link's rows moved by `distance` records (positive: forward).
    virtual void DataSetScrolled(int) { DataSetChanged(); }
    // The current record changed: one field of it, or all when `field` is null.
    virtual void RecordChanged(TField*) {}
    // The dataset is about to post or move: settle whatever depends on it.
    virtual void CheckBrowseMode() {}
    // Write the control's pending edit into its field.
    virtual void UpdateData() {}
    virtual void FocusControl(TField*) {}

private:
    friend class TDataSource;

    void DataEvent(TDataEvent event, TField* field, int distance);
    void UpdateState();
    void KeepActiveInView();

    TDataSource* source_ = nullptr;
    int bufferCount_ = 1;
    int firstRecord_ = 0;  // the dataset buffer shown as this link's first row
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
};

}  // namespace qm::table
