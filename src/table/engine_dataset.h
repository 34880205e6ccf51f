#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/data_cursor.h"
#include "table/dataset.h"
#include "table/engine_record_buffer.h"

namespace qm::table {

class TTableBlobStream;

// The key fields of the index a cursor moves in.
struct TActiveIndex {
    bool CaseInsensitive = false;
    int KeyFieldCount = 0;
    std::array<std::int16_t, engine::kMaxKeyFields> KeyFields{};
    std::size_t KeyLength = 0;
};

// A dataset over one cursor of the table engine: record buffers are record
// images, the hooks are cursor operations, engine result codes are raised as
// engine errors, and key buffers hold the ranges the cursor is limited to.
// A derived class makes the cursor and gives it back.
class TEngineDataSet : public TDataSet {
public:
    ~TEngineDataSet() override;

    // The open cursor; only while the dataset is open.
    engine::TDataCursor& Cursor() const;
    const TActiveIndex& ActiveIndex() const { return activeIndex_; }

    // Enters the set-key state with an empty search key: only the active
    // index's key fields may then be written.
    void SetKey();
    // Posts the search key and moves to the first record whose leading key
    // fields equal the ones written; false (and no move) when there is none.
    bool GotoKey();

    // While set, a posted insert keeps the auto-increment value written into
    // its fields, so that a removed record goes back as it was, instead of
    // taking the next one.
    bool KeepAutoIncOnInsert() const { return keepAutoInc_; }
    void SetKeepAutoIncOnInsert(bool keep) { keepAutoInc_ = keep; }

    // When set, fields take their display labels from the stored field
    // descriptions at open.
    bool AutoDisplayLabels() const { return autoDisplayLabels_; }
    void SetAutoDisplayLabels(bool on) { autoDisplayLabels_ = on; }

protected:
    enum class TKeyIndex {
        kiLookup,
        kiRangeStart,
        kiRangeEnd,
        kiCurRangeStart,
        kiCurRangeEnd,
        kiSave
    };

    // The open-cursor step: an opened cursor, or nullptr when none results.
    virtual std::unique_ptr<engine::TDataCursor> CreateHandle() = 0;
    // Closes and frees the cursor made by CreateHandle; must not fail.
    virtual void DestroyHandle(std::unique_ptr<engine::TDataCursor> cursor) noexcept = 0;
    // Runs at the end of opening, before the first records are read.
    virtual void OpenCursorComplete() {}

    bool HasCursor() const { return cursor_ != nullptr; }
    // Reads the key fields of the cursor's index again.
    void ReadActiveIndex();
    void ClearActiveIndex() { activeIndex_ = TActiveIndex{}; }
    // The field object of the i-th key field of the active index; refuses a
    // position outside the key fields and a key field without a field object.
    TField& IndexField(int position) const;

    TKeyBuffer& KeyBuffer(TKeyIndex index) const { return *keyBuffers_[std::size_t(index)]; }
    // Fills the range-start key with the values of `fields` for the leading
    // key fields and makes the range-end key the same.
    void SetLinkRanges(const std::vector<TField*>& fields);
    // Brings the range-start and range-end keys into force; false when they
    // are the range in force already.
    bool ApplyRange();
    // Drops the range in force; false when there was none.
    bool ResetRange();

    // TDataSet hooks.
    void InternalOpen() override;
    void InternalClose() override;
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
    friend class TTableBlobStream;

    static std::span<std::uint8_t> ImageOf(TRecordBuffer& buffer);
    static std::span<const std::uint8_t> ImageOf(const TRecordBuffer& buffer);
    void AllocateBuffers();
    void FreeBuffers() noexcept;
    void ApplyDisplayLabels();
    bool IsKeyField(std::int32_t fieldNo) const;

    std::unique_ptr<engine::TDataCursor> cursor_;
    std::unique_ptr<TEngineRecordBuffer> readBuffer_;
    std::array<std::unique_ptr<TKeyBuffer>, 6> keyBuffers_;
    TKeyBuffer* keyBuffer_ = nullptr;  // the key fields write in set-key state
    TActiveIndex activeIndex_;
    bool autoDisplayLabels_ = false;
    bool keepAutoInc_ = false;
};

}  // namespace qm::table
