#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/dataset.h"

namespace qm::table::testing {

struct TColumn {
    std::string Name;
    TFieldType Type;
    std::int32_t Size = 0;
    bool Required = false;
};

// A dataset over rows kept in a vector, in the order they were added; new rows
// go to the end. Every hook it serves is written to Trace, so that tests can
// check where the storage was asked for what among the dataset's events.
class TMemoryDataSet : public TDataSet {
public:
    explicit TMemoryDataSet(std::vector<TColumn> columns) : columns_(std::move(columns)) {}
    ~TMemoryDataSet() override { Close(); }

    // Adds a stored row directly, bypassing the dataset; values by column.
    void AddRow(std::vector<TFieldValue> values);
    const std::vector<TFieldValue>& Row(int index) const {
        return rows_[std::size_t(index)].Values;
    }
    // Changes a stored row behind the dataset's back.
    void ReplaceRow(int index, std::vector<TFieldValue> values) {
        rows_[std::size_t(index)].Values = std::move(values);
    }
    int RowCount() const { return static_cast<int>(rows_.size()); }

    void SetStorageReadOnly(bool readOnly) { storageReadOnly_ = readOnly; }
    // The next `count` posts fail in the storage.
    void FailPosts(int count) { failingPosts_ = count; }
    // Enters the set-key state with a blank key buffer.
    void SetKey();
    const std::vector<TFieldValue>& Key() const;

    // Bring the protected helpers a concrete dataset has within the tests' reach.
    using TDataSet::Resync;
    using TDataSet::SetState;

    std::vector<std::string> Trace;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;
    std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
    void InternalInitRecord(TRecordBuffer& buffer) override;
    TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode) override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalSetToRecord(TRecordBuffer& buffer) override;
    void InternalGotoBookmark(const TBookmark& bookmark) override;
    int InternalCompareBookmarks(const TBookmark& a, const TBookmark& b) override;
    void InternalSetRecNo(std::int32_t recNo) override;
    std::int32_t GetRecordCount() override;
    void InternalEdit() override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;
    void InternalRefresh() override;
    TFieldValue GetFieldData(const TField& field, const TRecordBuffer& buffer) override;
    void SetFieldData(const TField& field, TRecordBuffer& buffer,
                      const TFieldValue& value) override;
    std::unique_ptr<TStream> CreateBlobStream(TBlobField& field, TBlobStreamMode mode) override;
    void CloseBlob(TBlobField& field) override;
    TRecordBuffer* StateBuffer() override;
    void PostKeyBuffer(bool commit) override;

private:
    struct TRow {
        std::int32_t Id;
        std::vector<TFieldValue> Values;
    };

    int PositionOf(const TBookmark& bookmark) const;
    void CopyRow(TRecordBuffer& buffer);

    std::vector<TColumn> columns_;
    std::vector<TRow> rows_;
    std::int32_t nextId_ = 1;
    int position_ = -1;  // -1 before the first row, rows_.size() after the last
    bool storageReadOnly_ = false;
    int failingPosts_ = 0;
    std::unique_ptr<TRecordBuffer> keyBuffer_;
};

// Appends the name of every dataset event to `trace` as it is raised.
void TraceEvents(TDataSet& dataSet, std::vector<std::string>& trace);

}  // namespace qm::table::testing
