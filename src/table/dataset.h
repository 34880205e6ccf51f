#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/database_error.h"
#include "table/data_event.h"
#include "table/dataset_observer.h"
#include "table/dataset_state.h"
#include "table/field.h"
#include "table/field_defs.h"
#include "table/record_buffer.h"
#include "table/stream.h"

namespace qm::table {

class TDataSource;

enum class TGetMode { gmCurrent, gmNext, gmPrior };
enum class TGetResult { grOK, grBOF, grEOF };
// What an error handler decides: raise the error, end the operation quietly, or try again.
enum class TDataAction { daFail, daAbort, daRetry };

class TDataSet;
using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;
using TDataSetErrorEvent = std::function<void(TDataSet&, const EDatabaseError&, TDataAction&)>;

// A set of records seen one current record at a time through field objects,
// with the browse/edit/insert protocol, its events and the notifications that
// data sources pass on to data links. The records themselves live in a storage
// that a concrete dataset reaches through the protected hooks below. The
// dataset keeps a window of buffered records as large as its largest data link
// asks for; the storage cursor is moved onto a buffered record only when an
// operation needs it there.
//
// A concrete dataset calls Close() in its own destructor: the hooks are gone
// by the time this base is destroyed.
class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // Opening and closing. Closing drops an unposted edit.
    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return state_; }

    // Field definitions and field objects.
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    // Fills FieldDefs from the storage, open or not.
    void UpdateFieldDefs() { InternalInitFieldDefs(); }
    // Adds a persistent field, kept across opening and closing; only while closed.
    TField& AddField(std::string name, TFieldType type, std::int32_t size = 0,
                     TFieldKind kind = TFieldKind::fkData);
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index) const { return *fields_[std::size_t(index)]; }
    TField* FindField(std::string_view name) const;
    // Refuses a name that is not there with "Field '%s' not found".
    TField& FieldByName(std::string_view name) const;

    // Navigation. Moving past either end sets Eof or Bof and stays on the last
    // or first record.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Moves the current record by `distance` and returns how far it got.
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return bufferedRecords_ == 0; }
    std::int32_t RecordCount();
    // The current record's number, -1 when there is none or it is new.
    std::int32_t RecNo() const;
    void SetRecNo(std::int32_t recNo);
    // The current record's bookmark; empty when there is none or it is new.
    TBookmark Bookmark() const;
    void GotoBookmark(const TBookmark& bookmark);
    // Orders two bookmarks; an empty one sorts after any other.
    int CompareBookmarks(const TBookmark& a, const TBookmark& b);
    // Reads the current record and its neighbours anew from the storage.
    void Refresh();

    // The editing protocol.
    void Insert() { BeginInsert(false); }
    void Append() { BeginInsert(true); }
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Requires the dataset open, lets followers settle, then posts a modified
    // edit (cancels an unmodified one) and posts a set-key state.
    void CheckBrowseMode();
    // Asks the data links to write their controls' pending edits into the fields.
    void UpdateRecord();
    bool Modified() const { return modified_; }
    bool CanModify() const { return canModify_; }

    // Records for which OnFilterRecord answers false are skipped while Filtered.
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);

    // While disabled, data links hear nothing but requests to write pending
    // edits and to settle; enabling again tells them everything changed.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Observers hear of every stored, removed or replaced record.
    void AddObserver(TDataSetObserver& observer);
    void RemoveObserver(TDataSetObserver& observer);

    // Passes a notification through every data source to its data links.
    void DataEvent(TDataEvent event, TField* field = nullptr, int distance = 0);

    // Field values of the record the state selects; used by the field objects.
    TFieldValue GetFieldValue(const TField& field);
    void SetFieldValue(TField& field, const TFieldValue& value);

    // The window of buffered records, as data links see it.
    int BufferCount() const { return bufferCount_; }
    int BufferedRecords() const { return bufferedRecords_; }
    int ActiveRecord() const { return activeRecord_; }
    // Makes another buffered record the one fields read, without moving.
    void SetActiveRecord(int index);

    // The data source this dataset follows, if any; links must not lead back to it.
    virtual TDataSource* MasterDataSource() const { return nullptr; }

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TFilterRecordEvent OnFilterRecord;
    TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;

protected:
    // ---- Hooks a concrete dataset implements over its storage. ----
    // Open the storage, fill FieldDefs, call InitFields(), call SetCanModify() as
    // the storage allows, and leave the cursor before the first record.
    virtual void InternalOpen() = 0;
    // Close the storage, without failing; the base then frees its buffers and default fields.
    virtual void InternalClose() = 0;
    // Fill FieldDefs from the storage, whether or not the dataset is open.
    virtual void InternalInitFieldDefs() = 0;
    // A new zero-filled record buffer of the storage's own kind; its destructor frees it.
    virtual std::unique_ptr<TRecordBuffer> AllocRecordBuffer() = 0;
    // Make the buffer a new blank record with the storage's default values.
    virtual void InternalInitRecord(TRecordBuffer& buffer) = 0;
    // Move the cursor (for next and prior) and read its record into the buffer
    // with its bookmark and RecNo, or report the end reached; raise on a failure.
    virtual TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode) = 0;
    // Put the cursor before the first record.
    virtual void InternalFirst() = 0;
    // Put the cursor after the last record.
    virtual void InternalLast() = 0;
    // Put the cursor on the record a buffer holds.
    virtual void InternalSetToRecord(TRecordBuffer& buffer) = 0;
    // Put the cursor on the bookmarked record, or the nearest one.
    virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
    // Order two non-empty bookmarks: negative, 0 or positive.
    virtual int InternalCompareBookmarks(const TBookmark& a, const TBookmark& b) = 0;
    // Put the cursor on the record with that number.
    virtual void InternalSetRecNo(std::int32_t recNo) = 0;
    // The number of records the storage shows.
    virtual std::int32_t GetRecordCount() = 0;
    // Re-read (and lock, where the storage locks) the current record into ActiveBuffer().
    virtual void InternalEdit() = 0;
    // Store ActiveBuffer(): update the current record in dsEdit, add it in
    // dsInsert; leave the cursor on the stored record.
    virtual void InternalPost() = 0;
    // Release what InternalEdit took.
    virtual void InternalCancel() = 0;
    // Remove the current record; leave the cursor on a neighbour.
    virtual void InternalDelete() = 0;
    // Take the storage's latest contents at the cursor's position.
    virtual void InternalRefresh() = 0;
    // The value of a data field in a record buffer, std::monostate when blank.
    virtual TFieldValue GetFieldData(const TField& field, const TRecordBuffer& buffer) = 0;
    // Store a data field's value (already converted and fitted; monostate
    // blanks it) in a record buffer.
    virtual void SetFieldData(const TField& field, TRecordBuffer& buffer,
                              const TFieldValue& value) = 0;
    // A stream over a blob field of StateBuffer() (inert when that is null);
    // write modes have already been checked against the state and read-only.
    virtual std::unique_ptr<TStream> CreateBlobStream(TBlobField& field, TBlobStreamMode mode) = 0;
    // Drop the pending changes of a blob field of the active record.
    virtual void CloseBlob(TBlobField& field) = 0;

    // ---- Points a concrete dataset may extend. ----
    // The buffer fields read and write in the current state: the active record
    // in browse, edit, insert and new-value, the record being calculated or
    // filtered; none otherwise. Storages with key or old-value buffers add them.
    virtual TRecordBuffer* StateBuffer();
    // A set-key state ends: keep the key when `commit`, else restore it.
    // Storages without keys ignore it.
    virtual void PostKeyBuffer(bool commit);
    // Fills a new record's fields; runs OnNewRecord.
    virtual void DoOnNewRecord();
    // Checks before a record is stored; runs BeforePost.
    virtual void DoBeforePost();

    // ---- Helpers for concrete datasets. ----
    // Makes default fields from FieldDefs when there are no persistent ones,
    // then binds every field to its definition; called from InternalOpen.
    void InitFields();
    void SetCanModify(bool canModify) { canModify_ = canModify; }
    void SetState(TDataSetState state);
    // Reloads the window around the cursor's record (centred on it when
    // `center`) and tells the data links.
    void Resync(bool center);
    // Forgets every buffered record.
    void ClearBuffers();
    // The cursor was moved by the storage itself.
    void CursorPosChanged() { currentRecord_ = -1; }
    // Moves the cursor onto the active record if it is elsewhere.
    void UpdateCursorPos();
    // The storage's records were all replaced (emptied or loaded anew).
    void NotifyRecordsReplaced();
    TRecordBuffer& ActiveBuffer() const { return *buffers_[std::size_t(activeRecord_)]; }
    void CheckActive() const;
    void CheckInactive() const;

    // Enters a state for the guard's lifetime without telling anyone, as
    // reading a key buffer or calculating fields does.
    class TTempState {
    public:
        TTempState(TDataSet& dataSet, TDataSetState state);
        ~TTempState();
        TTempState(const TTempState&) = delete;
        TTempState& operator=(const TTempState&) = delete;

    private:
        TDataSet& dataSet_;
        TDataSetState saved_;
    };

private:
    friend class TDataSource;
    friend class TBlobField;
    friend class TDataSetObserver;

    void AddSource(TDataSource* source);
    void RemoveSource(TDataSource* source);
    void UpdateBufferCount();

    void CheckCanModify() const;
    void BeginInsert(bool append);
    bool RunHook(void (TDataSet::*hook)(), const TDataSetErrorEvent& handler);
    void CheckRequiredFields();
    void EndBlobEdits(bool cancel);
    // Leaves edit or insert for browse and rereads the window around the cursor.
    void ReturnToBrowse(bool dropBlobChanges);
    void EndKeyEdit(bool commit);
    void Notify(const TDataSetNotifyEvent& event) {
        if (event)
            event(*this);
    }

    void ReleaseFields();
    void CloseStorage() noexcept;

    std::unique_ptr<TRecordBuffer> NewBuffer();
    void AllocateWindow();
    TGetResult FetchRecord(TRecordBuffer& buffer, TGetMode mode);
    bool AcceptRecord(TRecordBuffer& buffer);
    void CalculateFields(TRecordBuffer& buffer);
    void PlaceSpare(int slot);
    bool FetchNext(int& shifted);
    bool FetchPrior(int& shifted);
    bool FetchNext() {
        int shifted = 0;
        return FetchNext(shifted);
    }
    bool FetchPrior() {
        int shifted = 0;
        return FetchPrior(shifted);
    }
    void ReadFromFirst();
    void SetToRecord(int index);

    TDataSetState state_ = TDataSetState::dsInactive;
    TFieldDefs fieldDefs_;
    std::vector<std::unique_ptr<TField>> fields_;
    bool defaultFields_ = false;
    int calcCount_ = 0;

    std::vector<TDataSource*> sources_;
    std::vector<TDataSetObserver*> observers_;
    int disableCount_ = 0;
    TDataSetState disableState_ = TDataSetState::dsInactive;

    // The window: buffers_[0, bufferedRecords_) hold records in storage order;
    // spare_ receives a fetch before it joins them, so a failed fetch changes nothing.
    std::vector<std::unique_ptr<TRecordBuffer>> buffers_;
    std::unique_ptr<TRecordBuffer> spare_;
    int bufferCount_ = 1;
    int bufferedRecords_ = 0;
    int activeRecord_ = 0;
    int currentRecord_ = -1;  // the buffer the cursor is on; -1 when unknown
    TRecordBuffer* calcBuffer_ = nullptr;
    TRecordBuffer* filterBuffer_ = nullptr;

    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    bool canModify_ = true;
    bool filtered_ = false;
};

}  // namespace qm::table
