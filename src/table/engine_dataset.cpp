/*
 * Connects the dataset's generic window and editing protocol to a storage cursor that reads and
 * writes raw record images. Opening creates the cursor, then the field definitions, index
 * description and buffers that depend on it; closing releases them. Record hooks turn cursor
 * result codes into the results the window code expects, and field access converts between images
 * and values. Searches and ranges are built in key buffers filled through ordinary field writes in
 * dsSetKey, and reach the cursor only when applied.
 */
#include "table/engine_dataset.h"

#include <algorithm>
#include <limits>

#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "table/database_errors.h"
#include "table/engine_field_values.h"
#include "table/engine_table_errors.h"
#include "table/table_blob_stream.h"

namespace qm::table {

TEngineDataSet::~TEngineDataSet() = default;

// Raises kDataSetClosed instead of returning an empty handle. Most hooks here use cursor_ directly
// and so rely on the dataset being open.
engine::TDataCursor& TEngineDataSet::Cursor() const {
    if (!cursor_) {
        DatabaseError(kDataSetClosed);
    }
    return *cursor_;
}

// The downcast is unchecked: it holds for buffers made by AllocRecordBuffer, and a buffer of
// another type must not be passed.
std::span<std::uint8_t> TEngineDataSet::ImageOf(TRecordBuffer& buffer) {
    return static_cast<TEngineRecordBuffer&>(buffer).Image;
}

std::span<const std::uint8_t> TEngineDataSet::ImageOf(const TRecordBuffer& buffer) {
    return static_cast<const TEngineRecordBuffer&>(buffer).Image;
}

void TEngineDataSet::InternalOpen() {
    cursor_ = CreateHandle();
    if (!cursor_) {
        DatabaseError(kNoTableHandle);
    }
    // A failure in a later step undoes the open completely: buffers, index description and handle
    // are released before the error goes on to the caller.
    try {
        SetCanModify(!cursor_->ReadOnly());
        InternalInitFieldDefs();
        ReadActiveIndex();
        InitFields();
        ApplyDisplayLabels();
        AllocateBuffers();
        // Leaves the cursor ahead of the first record, so that the first ReadNext yields that
        // record.
        cursor_->GoBeforeFirst();
        OpenCursorComplete();
    } catch (...) {
        FreeBuffers();
        ClearActiveIndex();
        DestroyHandle(std::move(cursor_));
        throw;
    }
}

void TEngineDataSet::InternalClose() {
    FreeBuffers();
    ClearActiveIndex();
    SetCanModify(false);
    if (cursor_) {
        DestroyHandle(std::move(cursor_));
    }
}

void TEngineDataSet::AllocateBuffers() {
    // Key buffers have the size of a whole record, because key fields are written at their normal
    // places in a record image.
    const auto size = static_cast<std::size_t>(cursor_->RecordSize());
    readBuffer_ = std::make_unique<TEngineRecordBuffer>(size);
    for (auto& key : keyBuffers_) {
        key = std::make_unique<TKeyBuffer>(size);
    }
}

void TEngineDataSet::FreeBuffers() noexcept {
    readBuffer_.reset();
    for (auto& key : keyBuffers_) {
        key.reset();
    }
    // Points at one of the key buffers just released, so it must not outlive them.
    keyBuffer_ = nullptr;
}

void TEngineDataSet::ApplyDisplayLabels() {
    if (!autoDisplayLabels_) {
        return;
    }
    for (int i = 0; i < FieldCount(); ++i) {
        TField& field = Fields(i);
        // Fields without a positive number have no counterpart in the cursor to take a description
        // from.
        if (field.FieldNo() > 0) {
            const std::string& description = cursor_->Field(field.FieldNo()).Description;
            if (!description.empty()) {
                field.SetDisplayLabel(description);
            }
        }
    }
}

void TEngineDataSet::ReadActiveIndex() {
    activeIndex_ = TActiveIndex{};
    const int index = cursor_->CurrentIndex();
    // Record-number order has no key. KeyFieldCount stays 0, so IsKeyField answers false and
    // IndexField raises an error for any position.
    if (index == engine::TDataCursor::kRecordNumberOrder) {
        return;
    }
    const engine::TIndexDescriptor& descriptor = cursor_->IndexDescriptor(index);
    activeIndex_.CaseInsensitive = descriptor.CaseInsensitive;
    activeIndex_.KeyFieldCount = std::min<int>(descriptor.FieldCount, engine::kMaxKeyFields);
    activeIndex_.KeyFields = descriptor.FieldNumbers;
    activeIndex_.KeyLength = descriptor.KeyLength;
}

bool TEngineDataSet::IsKeyField(std::int32_t fieldNo) const {
    // Entries past KeyFieldCount do not belong to the key, so the search stops there.
    const auto end = activeIndex_.KeyFields.begin() + activeIndex_.KeyFieldCount;
    return std::find(activeIndex_.KeyFields.begin(), end, fieldNo) != end;
}

// Maps a zero-based position in the active index to the dataset's field. It fails if the position
// lies outside the key, and also if the key field exists in the table but has no field object in
// this dataset.
TField& TEngineDataSet::IndexField(int position) const {
    if (position < 0 || position >= activeIndex_.KeyFieldCount) {
        DatabaseError(kFieldIndexOutOfRange);
    }
    const std::int16_t fieldNo = activeIndex_.KeyFields[std::size_t(position)];
    for (int i = 0; i < FieldCount(); ++i) {
        if (Fields(i).FieldNo() == fieldNo) {
            return Fields(i);
        }
    }
    DatabaseError(kNoIndexField, {cursor_->Field(fieldNo).Name});
}

// Sets the wanted range to the values of `fields`, matched by position to the leading fields of
// the active index. Two fields fill index positions 0 and 1 and give a FieldCount of 2. The cursor
// is untouched until ApplyRange.
void TEngineDataSet::SetLinkRanges(const std::vector<TField*>& fields) {
    TKeyBuffer& start = KeyBuffer(TKeyIndex::kiRangeStart);
    {
        TTempState setKey(*this, TDataSetState::dsSetKey);
        start.Reset();
        start.Modified = true;
        // Has to be set before the writes below, since StateBuffer hands out this buffer in
        // dsSetKey.
        keyBuffer_ = &start;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            IndexField(static_cast<int>(i)).SetValue(fields[i]->Value());
        }
        start.FieldCount = static_cast<std::int32_t>(fields.size());
    }
    KeyBuffer(TKeyIndex::kiRangeEnd).CopyKeyFrom(start);
}

// Compares the wanted range with the one in force and returns false, leaving the cursor alone,
// when they match. True tells the caller that the set of visible records may have changed.
bool TEngineDataSet::ApplyRange() {
    const TKeyBuffer& start = KeyBuffer(TKeyIndex::kiRangeStart);
    const TKeyBuffer& end = KeyBuffer(TKeyIndex::kiRangeEnd);
    TKeyBuffer& currentStart = KeyBuffer(TKeyIndex::kiCurRangeStart);
    TKeyBuffer& currentEnd = KeyBuffer(TKeyIndex::kiCurRangeEnd);
    if (start.SameKeyAs(currentStart) && end.SameKeyAs(currentEnd)) {
        return false;
    }
    const auto bound = [](const TKeyBuffer& key) -> std::optional<engine::TRangeBound> {
        // An end whose key was never set is passed as no bound at all, not as a key of blank
        // values.
        if (!key.Modified) {
            return std::nullopt;
        }
        return engine::TRangeBound{engine::TKeySource{key.Image, false}, key.FieldCount};
    };
    cursor_->ApplyKeyRange(bound(start), bound(end));
    // Recorded after the cursor call, so if that throws, these buffers still describe the range
    // applied before.
    currentStart.CopyKeyFrom(start);
    currentEnd.CopyKeyFrom(end);
    return true;
}

// Returns whether there was a range to remove. Only the applied keys are reset; the wanted ones
// stay as they are for a later ApplyRange.
bool TEngineDataSet::ResetRange() {
    TKeyBuffer& currentStart = KeyBuffer(TKeyIndex::kiCurRangeStart);
    TKeyBuffer& currentEnd = KeyBuffer(TKeyIndex::kiCurRangeEnd);
    if (!currentStart.Modified && !currentEnd.Modified) {
        return false;
    }
    cursor_->ClearKeyRange();
    currentStart.Reset();
    currentEnd.Reset();
    return true;
}

void TEngineDataSet::SetKey() {
    CheckBrowseMode();
    keyBuffer_ = &KeyBuffer(TKeyIndex::kiLookup);
    // Saved before the reset, so that cancelling can bring back the previous lookup key through
    // PostKeyBuffer(false).
    KeyBuffer(TKeyIndex::kiSave).CopyKeyFrom(*keyBuffer_);
    keyBuffer_->Reset();
    SetState(TDataSetState::dsSetKey);
    DataEvent(TDataEvent::deDataSetChange);
}

void TEngineDataSet::PostKeyBuffer(bool commit) {
    if (commit) {
        // Set even if no field was written, so a committed key counts as given.
        keyBuffer_->Modified = true;
    } else {
        keyBuffer_->CopyKeyFrom(KeyBuffer(TKeyIndex::kiSave));
    }
}

bool TEngineDataSet::GotoKey() {
    CheckBrowseMode();
    const TKeyBuffer& key = KeyBuffer(TKeyIndex::kiLookup);
    // Taken before the seek moves the cursor. On a miss it leads the cursor back, and the window
    // is not reread; it is empty when there was no stored active record.
    const TBookmark before = Bookmark();
    CursorPosChanged();
    if (cursor_->SeekKey(engine::TKeySource{key.Image, false}, key.FieldCount, 0, false)) {
        Resync(true);
        return true;
    }
    if (!before.empty()) {
        cursor_->SeekBookmark(before, false);
    }
    return false;
}

std::unique_ptr<TRecordBuffer> TEngineDataSet::AllocRecordBuffer() {
    return std::make_unique<TEngineRecordBuffer>(static_cast<std::size_t>(Cursor().RecordSize()));
}

void TEngineDataSet::InternalInitRecord(TRecordBuffer& buffer) {
    cursor_->PrepareNewRecord(ImageOf(buffer));
}

// Fetches one record image along with its number and bookmark. Codes other than the expected
// end-of-data ones go to RaiseIfError.
TGetResult TEngineDataSet::GetRecord(TRecordBuffer& buffer, TGetMode mode) {
    const auto image = ImageOf(buffer);
    const int code = mode == TGetMode::gmNext    ? cursor_->ReadNext(image)
                     : mode == TGetMode::gmPrior ? cursor_->ReadPrior(image)
                                                 : cursor_->ReadCurrent(image, false);
    switch (code) {
        case 0:
            break;
        case engine::kBeginOfFile:
            return TGetResult::grBOF;
        case engine::kEndOfFile:
        // Reported like an end of data rather than an error, which lets Resync go on to try the
        // neighbouring records.
        case engine::kNoCurrentRecord:
            return TGetResult::grEOF;
        default:
            engine::RaiseIfError(code);
    }
    buffer.RecNo = static_cast<std::int32_t>(cursor_->RecordPosition());
    buffer.Bookmark = cursor_->CurrentBookmark();
    return TGetResult::grOK;
}

void TEngineDataSet::InternalFirst() {
    cursor_->GoBeforeFirst();
}

void TEngineDataSet::InternalLast() {
    cursor_->GoAfterLast();
}

void TEngineDataSet::InternalSetToRecord(TRecordBuffer& buffer) {
    cursor_->SeekBookmark(buffer.Bookmark, false);
}

void TEngineDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
    cursor_->SeekBookmark(bookmark, false);
}

int TEngineDataSet::InternalCompareBookmarks(const TBookmark& a, const TBookmark& b) {
    return cursor_->CompareBookmarkKeys(a, b);
}

void TEngineDataSet::InternalSetRecNo(std::int32_t recNo) {
    // readBuffer_ serves only as scratch space here. Running off either end is accepted, because
    // the Resync that follows in SetRecNo settles on the nearest record.
    const int code = cursor_->GoToPosition(recNo, readBuffer_->Image);
    if (code != engine::kBeginOfFile && code != engine::kEndOfFile) {
        engine::RaiseIfError(code);
    }
}

std::int32_t TEngineDataSet::GetRecordCount() {
    // Clamped before narrowing: a count of 3,000,000,000 is returned as 2,147,483,647 instead of
    // wrapping to a negative number.
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(cursor_->CountRecords(), std::numeric_limits<std::int32_t>::max()));
}

void TEngineDataSet::InternalEdit() {
    // Rereads the record into the active buffer, so the edit starts from what is stored now and
    // not from the copy made when the window was filled.
    engine::RaiseIfError(cursor_->ReadCurrent(ImageOf(ActiveBuffer()), true));
}

void TEngineDataSet::InternalPost() {
    const auto image = ImageOf(ActiveBuffer());
    // Depends on Post calling this hook before it returns the dataset to dsBrowse; afterwards an
    // edit would be taken for an insert.
    if (State() == TDataSetState::dsEdit) {
        cursor_->UpdateCurrentRecord(image, true, true);
    } else {
        cursor_->InsertNewRecord(image, true, keepAutoInc_);
    }
}

void TEngineDataSet::InternalCancel() {
    // An insert has no existing record to unlock.
    if (State() == TDataSetState::dsEdit) {
        cursor_->UnlockRecord(0);
    }
}

void TEngineDataSet::InternalDelete() {
    cursor_->RemoveCurrentRecord(ImageOf(ActiveBuffer()));
}

void TEngineDataSet::InternalRefresh() {
    cursor_->RefreshPosition();
}

TFieldValue TEngineDataSet::GetFieldData(const TField& field, const TRecordBuffer& buffer) {
    return ReadEngineValue(cursor_->Field(field.FieldNo()), ImageOf(buffer), field.ValueClass());
}

void TEngineDataSet::SetFieldData(const TField& field, TRecordBuffer& buffer,
                                  const TFieldValue& value) {
    // Key buffers accept only fields of the active index, so a key on fields 2 and 5 rejects a
    // write to field 3. With no active index, KeyFieldCount is 0 and any field numbered 0 or above
    // is accepted.
    if (State() == TDataSetState::dsSetKey &&
        (field.FieldNo() < 0 || (activeIndex_.KeyFieldCount > 0 && !IsKeyField(field.FieldNo())))) {
        DatabaseError(kNotIndexedField, {field.DisplayName()});
    }
    WriteEngineValue(cursor_->Field(field.FieldNo()), ImageOf(buffer), value);
}

std::unique_ptr<TStream> TEngineDataSet::CreateBlobStream(TBlobField& field, TBlobStreamMode mode) {
    return std::make_unique<TTableBlobStream>(*this, field, mode);
}

void TEngineDataSet::CloseBlob(TBlobField& field) {
    // A field whose blob was never opened on this record has nothing to
    // release, and the cursor says so with a code that means nothing here.
    cursor_->CloseBlob(field.FieldNo(), ImageOf(ActiveBuffer()));
}

// Chooses the buffer that fields work on in the current state, leaving states not handled here to
// the base class.
TRecordBuffer* TEngineDataSet::StateBuffer() {
    switch (State()) {
        case TDataSetState::dsSetKey:
            return keyBuffer_;
        case TDataSetState::dsOldValue:
            // The stored record is read into readBuffer_ so that the changes in the active buffer
            // survive. Null means there is no old value to read. The contents last only until
            // readBuffer_ is next used, for instance by InternalSetRecNo.
            if (!readBuffer_ || cursor_->ReadCurrent(readBuffer_->Image, false) != 0) {
                return nullptr;
            }
            return readBuffer_.get();
        default:
            return TDataSet::StateBuffer();
    }
}

}  // namespace qm::table
