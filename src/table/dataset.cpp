/*
 * Runs the opening and closing of a dataset, its field objects, its ties to sources and observers,
 * and the access to field values. Open has the storage bind the fields, fills the window and only
 * then leaves dsInactive. From there state_ steers the rest: StateBuffer picks a record buffer by
 * it, GetFieldValue and SetFieldValue work on that buffer, and SetState announces each change
 * through DataEvent. Sources and observers are plain pointers that the dataset does not own.
 */
#include "table/dataset.h"

#include <algorithm>

#include "table/data_source.h"
#include "table/database_errors.h"
#include "table/names.h"

namespace qm::table {
namespace {

std::unique_ptr<TField> MakeField(TDataSet& dataSet, std::string name, TFieldType type,
                                  std::int32_t size, TFieldKind kind) {
    const auto valueClass = ValueClassOf(type);
    if (valueClass == TValueClass::vcNone ||
        (valueClass == TValueClass::vcBlob && kind == TFieldKind::fkCalculated)) {
        DatabaseError(kFieldTypeUnsupported, {name});
    }
    if (valueClass == TValueClass::vcBlob) {
        return std::make_unique<TBlobField>(dataSet, std::move(name), type, size, kind);
    }
    return std::make_unique<TField>(dataSet, std::move(name), type, size, kind);
}

}  // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
    // Followers learn that this dataset is gone, without calling back into it.
    for (auto* source : std::vector<TDataSource*>(sources_)) {
        source->DataSetDestroyed();
    }
    for (TDataSetObserver* observer : observers_) {
        // Cleared directly, since Observe(nullptr) would erase from observers_ during this loop.
        observer->observed_ = nullptr;
    }
}

void TDataSet::AddObserver(TDataSetObserver& observer) {
    observer.Observe(this);
}

void TDataSet::RemoveObserver(TDataSetObserver& observer) {
    if (observer.observed_ == this) {
        observer.Observe(nullptr);
    }
}

void TDataSet::NotifyRecordsReplaced() {
    for (TDataSetObserver* observer : std::vector<TDataSetObserver*>(observers_)) {
        observer->RecordsReplaced(*this);
    }
}

TDataSetObserver::~TDataSetObserver() {
    Observe(nullptr);
}

// An observer follows one dataset at a time, so adding it to a second one takes it off the first.
void TDataSetObserver::Observe(TDataSet* dataSet) {
    if (observed_ == dataSet) {
        return;
    }
    if (observed_) {
        std::erase(observed_->observers_, this);
    }
    observed_ = dataSet;
    if (observed_) {
        observed_->observers_.push_back(this);
    }
}

TDataSet::TTempState::TTempState(TDataSet& dataSet, TDataSetState state)
    : dataSet_(dataSet), saved_(dataSet.state_) {
    // Set without SetState, which would clear modified_ and notify the links.
    dataSet_.state_ = state;
}

TDataSet::TTempState::~TTempState() {
    dataSet_.state_ = saved_;
}

void TDataSet::Open() {
    if (Active()) {
        return;
    }
    Notify(BeforeOpen);
    try {
        // When this fails the base releases only the fields and does not call InternalClose, so
        // InternalOpen has to undo its own partial work. From the next step on, a failure closes
        // the storage as well.
        InternalOpen();
    } catch (...) {
        ReleaseFields();
        throw;
    }
    try {
        AllocateWindow();
        ReadFromFirst();
    } catch (...) {
        CloseStorage();
        throw;
    }
    // The state changes last, so links first hear of an open dataset when its window is filled,
    // and hear nothing of a failed opening.
    SetState(TDataSetState::dsBrowse);
    Notify(AfterOpen);
}

void TDataSet::Close() {
    if (!Active()) {
        return;
    }
    Notify(BeforeClose);
    // Links are told while the buffers and fields still exist, so they can let go before
    // CloseStorage frees them.
    SetState(TDataSetState::dsInactive);
    CloseStorage();
    Notify(AfterClose);
}

// Open also calls this while handling an error. As it is noexcept, an exception leaving a hook
// here would end the program.
void TDataSet::CloseStorage() noexcept {
    InternalClose();
    ReleaseFields();
    buffers_.clear();
    spare_.reset();
    ClearBuffers();
    bof_ = eof_ = true;
}

void TDataSet::CheckActive() const {
    if (!Active()) {
        DatabaseError(kDataSetClosed);
    }
}

void TDataSet::CheckInactive() const {
    if (Active()) {
        DatabaseError(kDataSetOpen);
    }
}

void TDataSet::CheckCanModify() const {
    if (!canModify_) {
        DatabaseError(kDataSetReadOnly);
    }
}

void TDataSet::SetState(TDataSetState state) {
    if (state_ == state) {
        return;
    }
    state_ = state;
    // Each real state change starts unmodified, so a new edit does not inherit the mark of an
    // earlier one.
    modified_ = false;
    DataEvent(TDataEvent::deUpdateState);
}

TField& TDataSet::AddField(std::string name, TFieldType type, std::int32_t size, TFieldKind kind) {
    CheckInactive();
    if (FindField(name)) {
        DatabaseError(kDuplicateFieldName, {name});
    }
    fields_.push_back(MakeField(*this, std::move(name), type, size, kind));
    return *fields_.back();
}

TField* TDataSet::FindField(std::string_view name) const {
    for (const auto& field : fields_) {
        if (SameText(field->FieldName(), name)) {
            return field.get();
        }
    }
    return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) const {
    TField* field = FindField(name);
    if (!field) {
        DatabaseError(kFieldNotFound, {name});
    }
    return *field;
}

void TDataSet::InitFields() {
    if (fields_.empty()) {
        for (const auto& def : fieldDefs_) {
            fields_.push_back(
                MakeField(*this, def.Name, def.DataType, def.Size, TFieldKind::fkData));
            fields_.back()->SetRequired(def.Required);
        }
        defaultFields_ = true;
    }
    calcCount_ = 0;
    for (const auto& field : fields_) {
        if (field->FieldKind() == TFieldKind::fkCalculated) {
            field->calcSlot_ = calcCount_++;
            // Slots 0, 1 and 2 give field numbers -1, -2 and -3, which keeps them apart from 0,
            // the number ReleaseFields leaves on an unbound field.
            field->fieldNo_ = -field->calcSlot_ - 1;
            continue;
        }
        const TFieldDef& def = fieldDefs_.Find(field->FieldName());
        // Only the value class must agree, so a persistent field may declare another type of the
        // same class.
        if (ValueClassOf(def.DataType) != field->ValueClass()) {
            DatabaseError(kFieldTypeMismatch, {field->FieldName()});
        }
        field->fieldNo_ = def.FieldNo;
    }
}

// Default fields are destroyed, so pointers to them end with the closing; persistent ones stay and
// lose only their binding.
void TDataSet::ReleaseFields() {
    if (defaultFields_) {
        fields_.clear();
        defaultFields_ = false;
    }
    for (const auto& field : fields_) {
        field->fieldNo_ = 0;
        field->calcSlot_ = -1;
    }
    calcCount_ = 0;
}

void TDataSet::AddSource(TDataSource* source) {
    sources_.push_back(source);
    UpdateBufferCount();
}

void TDataSet::RemoveSource(TDataSource* source) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
    UpdateBufferCount();
}

// The window follows the most demanding source: needs of 1, 12 and 5 give 12 buffers, and no
// source at all gives 1.
void TDataSet::UpdateBufferCount() {
    int count = 1;
    for (const auto* source : sources_) {
        count = std::max(count, source->MaxBufferCount());
    }
    if (count == bufferCount_) {
        return;
    }
    bufferCount_ = count;
    // Outside browse the window is resized by the Resync that ends the edit.
    if (state_ == TDataSetState::dsBrowse) {
        // Resync reloads around the cursor, so the cursor must first stand on the active record.
        UpdateCursorPos();
        Resync(false);
    }
}

void TDataSet::DataEvent(TDataEvent event, TField* field, int distance) {
    // This part runs even while controls are disabled, so modified_ and OnChange do not depend on
    // them. Calculated fields do not mark the record modified.
    if (event == TDataEvent::deFieldChange && field) {
        if (IsEditingState(state_) && field->FieldKind() == TFieldKind::fkData) {
            modified_ = true;
        }
        if (field->OnChange) {
            field->OnChange(*field);
        }
    }
    if (disableCount_ > 0 && event != TDataEvent::deUpdateRecord &&
        event != TDataEvent::deCheckBrowseMode) {
        return;
    }
    for (auto* source : std::vector<TDataSource*>(sources_)) {
        source->DataEvent(event, field, distance);
    }
}

void TDataSet::DisableControls() {
    // Calls nest, and only the outermost one remembers the state that EnableControls compares
    // with.
    if (disableCount_++ == 0) {
        disableState_ = state_;
    }
}

void TDataSet::EnableControls() {
    if (disableCount_ == 0 || --disableCount_ > 0) {
        return;
    }
    // The state goes first, because a link that still thinks itself inactive would ignore the data
    // change that follows.
    if (disableState_ != state_) {
        DataEvent(TDataEvent::deUpdateState);
    }
    DataEvent(TDataEvent::deDataSetChange);
}

TRecordBuffer* TDataSet::StateBuffer() {
    switch (state_) {
        case TDataSetState::dsBrowse:
            // An empty dataset has no buffer in browse, and GetFieldValue then returns a blank
            // value.
            return bufferedRecords_ > 0 ? &ActiveBuffer() : nullptr;
        case TDataSetState::dsEdit:
        case TDataSetState::dsInsert:
        case TDataSetState::dsNewValue:
            return &ActiveBuffer();
        case TDataSetState::dsCalcFields:
            return calcBuffer_;
        case TDataSetState::dsFilter:
            return filterBuffer_;
        default:
            return nullptr;
    }
}

TFieldValue TDataSet::GetFieldValue(const TField& field) {
    const TRecordBuffer* buffer = StateBuffer();
    if (!buffer) {
        return {};
    }
    if (field.FieldKind() == TFieldKind::fkCalculated) {
        return buffer->CalcValues[std::size_t(field.calcSlot_)];
    }
    return GetFieldData(field, *buffer);
}

void TDataSet::SetFieldValue(TField& field, const TFieldValue& value) {
    // One null test covers both a state that forbids writing and a state without a buffer.
    TRecordBuffer* buffer = IsWritableState(state_) ? StateBuffer() : nullptr;
    if (!buffer) {
        DatabaseError(kNotEditing);
    }
    if (field.FieldKind() == TFieldKind::fkCalculated) {
        buffer->CalcValues[std::size_t(field.calcSlot_)] = value;
    } else {
        if (state_ == TDataSetState::dsCalcFields) {
            DatabaseError(kNotEditing);
        }
        if (field.ReadOnly() && state_ != TDataSetState::dsSetKey &&
            state_ != TDataSetState::dsFilter) {
            DatabaseError(kFieldReadOnly, {field.DisplayName()});
        }
        // Runs before the value is stored, so a handler that throws leaves the buffer as it was.
        if (field.OnValidate) {
            field.OnValidate(field, value);
        }
        SetFieldData(field, *buffer, value);
    }
    // Writes in these three states stay silent. In edit and insert the event is also what sets
    // modified_, by way of DataEvent.
    if (state_ != TDataSetState::dsCalcFields && state_ != TDataSetState::dsFilter &&
        state_ != TDataSetState::dsNewValue) {
        DataEvent(TDataEvent::deFieldChange, &field);
    }
}

void TDataSet::SetFiltered(bool filtered) {
    if (filtered == filtered_) {
        return;
    }
    if (!Active()) {
        filtered_ = filtered;
        return;
    }
    // A pending edit is settled under the old filter setting, and if that raises, filtered_ keeps
    // its value. First then reads the window under the new setting.
    CheckBrowseMode();
    filtered_ = filtered;
    First();
}

}  // namespace qm::table
