// The Insert/Edit/Post/Cancel/Delete protocol and the events it raises.
#include "table/database_errors.h"
#include "table/dataset.h"

namespace qm::table {

// Settles pending work before the dataset moves or changes state: a modified record is posted, an
// untouched one is cancelled, and a key being filled is committed through Post. In dsBrowse it
// only raises the event.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(TDataEvent::deCheckBrowseMode);
    if (IsEditingState(state_)) {
        // Has to come before the modified_ test, because listeners answering deUpdateRecord may
        // still write field values.
        UpdateRecord();
        if (modified_) {
            Post();
        } else {
            Cancel();
        }
    } else if (state_ == TDataSetState::dsSetKey) {
        Post();
    }
}

void TDataSet::UpdateRecord() {
    if (!IsEditingState(state_) && state_ != TDataSetState::dsSetKey) {
        DatabaseError(kNotEditing);
    }
    DataEvent(TDataEvent::deUpdateRecord);
}

// Runs the hook until it succeeds or the handler gives up. True means the hook finished; false
// means the handler chose daAbort, and callers then return with the state as it was. An action
// other than daFail and daAbort repeats the hook. Exceptions that are not EDatabaseError pass
// straight through.
bool TDataSet::RunHook(void (TDataSet::*hook)(), const TDataSetErrorEvent& handler) {
    for (;;) {
        try {
            (this->*hook)();
            return true;
        } catch (const EDatabaseError& error) {
            if (!handler) {
                throw;
            }
            // Starts as daFail, so a handler that leaves it alone gets the error rethrown.
            TDataAction action = TDataAction::daFail;
            handler(*this, error, action);
            if (action == TDataAction::daFail) {
                throw;
            }
            if (action == TDataAction::daAbort) {
                return false;
            }
        }
    }
}

void TDataSet::DoOnNewRecord() {
    Notify(OnNewRecord);
}

void TDataSet::DoBeforePost() {
    Notify(BeforePost);
}

void TDataSet::PostKeyBuffer(bool) {}

void TDataSet::BeginInsert(bool append) {
    CheckBrowseMode();
    CheckCanModify();
    Notify(BeforeInsert);
    Notify(BeforeScroll);
    if (append) {
        ClearBuffers();
        InternalLast();
        // Stops one short of a full window to leave a slot for the new record. With bufferCount_
        // 10 and 50 stored records, 9 are fetched and the new one goes into slot 9.
        while (bufferedRecords_ < bufferCount_ - 1 && FetchPrior()) {
        }
    } else {
        // The cursor stays on the record the new one goes before, for Cancel to return to.
        UpdateCursorPos();
    }
    const int slot = append ? bufferedRecords_ : activeRecord_;
    InternalInitRecord(*spare_);
    // Marks the buffer as having no stored counterpart, which keeps UpdateCursorPos from seeking
    // with its empty bookmark.
    spare_->BookmarkFlag = TBookmarkFlag::bfInserted;
    spare_->RecNo = -1;
    spare_->Bookmark.clear();
    spare_->CalcValues.assign(std::size_t(calcCount_), TFieldValue());
    PlaceSpare(slot);
    activeRecord_ = slot;
    bof_ = false;
    eof_ = append;
    // Precedes the new-record step because dsInsert is a state in which field values may be
    // written, dsBrowse is not.
    SetState(TDataSetState::dsInsert);
    DoOnNewRecord();
    // What the new-record step filled in are defaults: they alone do not make
    // the record worth posting when the dataset is left.
    modified_ = false;
    DataEvent(TDataEvent::deDataSetChange);
    Notify(AfterInsert);
    Notify(AfterScroll);
}

void TDataSet::Edit() {
    if (IsEditingState(state_)) {
        return;
    }
    // With no record to change, editing turns into inserting.
    if (bufferedRecords_ == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    Notify(BeforeEdit);
    UpdateCursorPos();
    if (!RunHook(&TDataSet::InternalEdit, OnEditError)) {
        return;
    }
    // The hook may have reread the record, so values calculated from the earlier copy are computed
    // again.
    CalculateFields(ActiveBuffer());
    SetState(TDataSetState::dsEdit);
    DataEvent(TDataEvent::deRecordChange);
    Notify(AfterEdit);
}

void TDataSet::CheckRequiredFields() {
    for (const auto& field : fields_) {
        if (field->Required() && !field->ReadOnly() && field->FieldKind() == TFieldKind::fkData &&
            field->IsNull()) {
            field->FocusControl();
            DatabaseError(kFieldRequired, {field->DisplayName()});
        }
    }
}

void TDataSet::EndBlobEdits(bool cancel) {
    for (const auto& field : fields_) {
        if (auto* blob = dynamic_cast<TBlobField*>(field.get())) {
            // Modified() must be read before the flag is cleared below, as it selects the blobs to
            // close.
            if (cancel && blob->Modified()) {
                CloseBlob(*blob);
            }
            blob->SetModified(false);
        }
    }
}

void TDataSet::EndKeyEdit(bool commit) {
    PostKeyBuffer(commit);
    SetState(TDataSetState::dsBrowse);
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::ReturnToBrowse(bool dropBlobChanges) {
    // Comes before Resync, which refills the window: closing a blob works on the active buffer of
    // the record that was edited.
    EndBlobEdits(dropBlobChanges);
    SetState(TDataSetState::dsBrowse);
    Resync(false);
}

void TDataSet::Post() {
    // Raises kNotEditing when there is neither a record nor a key being filled, so a Post in
    // dsBrowse fails here.
    UpdateRecord();
    if (state_ == TDataSetState::dsSetKey) {
        EndKeyEdit(true);
        return;
    }
    DataEvent(TDataEvent::deCheckBrowseMode);
    CheckRequiredFields();
    DoBeforePost();
    const bool inserted = state_ == TDataSetState::dsInsert;
    if (!RunHook(&TDataSet::InternalPost, OnPostError)) {
        return;
    }
    // Iterates over a copy, so an observer may start or stop watching during the call. The window
    // is not reread yet, so fields still read the record just stored.
    for (TDataSetObserver* observer : std::vector<TDataSetObserver*>(observers_)) {
        observer->RecordStored(*this, inserted);
    }
    ReturnToBrowse(false);
    Notify(AfterPost);
}

void TDataSet::Cancel() {
    if (state_ == TDataSetState::dsSetKey) {
        EndKeyEdit(false);
        return;
    }
    if (!IsEditingState(state_)) {
        return;
    }
    Notify(BeforeCancel);
    const bool wasInsert = state_ == TDataSetState::dsInsert;
    // Runs while state_ still tells edit from insert, since the storage may undo them differently.
    InternalCancel();
    ReturnToBrowse(true);
    Notify(AfterCancel);
    if (wasInsert) {
        Notify(AfterScroll);
    }
}

void TDataSet::Delete() {
    CheckActive();
    if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsSetKey) {
        Cancel();
        return;
    }
    if (bufferedRecords_ == 0) {
        DatabaseError(kDataSetEmpty);
    }
    CheckCanModify();
    DataEvent(TDataEvent::deCheckBrowseMode);
    Notify(BeforeDelete);
    Notify(BeforeScroll);
    // The hook removes the record the cursor is on, so the cursor must first be brought to the
    // active one.
    UpdateCursorPos();
    if (!RunHook(&TDataSet::InternalDelete, OnDeleteError)) {
        return;
    }
    for (TDataSetObserver* observer : std::vector<TDataSetObserver*>(observers_)) {
        observer->RecordRemoved(*this);
    }
    ReturnToBrowse(true);
    Notify(AfterDelete);
    Notify(AfterScroll);
}

}  // namespace qm::table
