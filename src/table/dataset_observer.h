#pragma once

namespace qm::table {

class TDataSet;

// Told of every change to a dataset's stored records, whoever makes it and
// whatever its single event handlers are set to; any number of observers may
// watch one dataset. The calls come while the change is still at hand and
// must not fail: an observer that cannot keep up notes it for later.
class TDataSetObserver {
public:
    TDataSetObserver() = default;
    virtual ~TDataSetObserver();
    TDataSetObserver(const TDataSetObserver&) = delete;
    TDataSetObserver& operator=(const TDataSetObserver&) = delete;

    // Starts watching `dataSet` (null: none), instead of any other.
    void Observe(TDataSet* dataSet);
    TDataSet* Observed() const { return observed_; }

    // A record was stored; the fields read it as stored, a new record with
    // its auto-increment value.
    virtual void RecordStored(TDataSet& dataSet, bool inserted) noexcept = 0;
    // The current record was removed; the fields still read its values.
    virtual void RecordRemoved(TDataSet& dataSet) noexcept = 0;
    // Any number of records changed at once: the table was emptied or loaded.
    virtual void RecordsReplaced(TDataSet& dataSet) noexcept = 0;

private:
    friend class TDataSet;

    TDataSet* observed_ = nullptr;
};

}  // namespace qm::table
