/*
 * Moves values between the typed accessors and the dataset. SetValue converts and fits a value
 * before the virtual WriteValue stores it, and the typed getters convert what the virtual
 * ReadValue returns. Plain fields pass both calls to the dataset, while blob fields carry them out
 * through streams, so the same accessors serve both kinds.
 */
#include "table/field.h"

#include "table/database_errors.h"
#include "table/dataset.h"
#include "table/exception_handler.h"
#include "table/value_conversion.h"

namespace qm::table {

TField::TField(TDataSet& dataSet, std::string fieldName, TFieldType dataType, std::int32_t size,
               TFieldKind kind)
    : dataSet_(dataSet),
      fieldName_(std::move(fieldName)),
      dataType_(dataType),
      size_(size),
      kind_(kind) {}

void TField::SetDisplayLabel(std::string label) {
    displayLabel_ = std::move(label);
    if (dataSet_.Active()) {
        dataSet_.DataEvent(TDataEvent::deLayoutChange);
    }
}

const std::string& TField::DisplayName() const {
    return displayLabel_.empty() ? fieldName_ : displayLabel_;
}

bool TField::IsNull() const {
    return IsBlank(ReadValue());
}

TFieldValue TField::ReadValue() const {
    return dataSet_.GetFieldValue(*this);
}

void TField::WriteValue(const TFieldValue& value) {
    dataSet_.SetFieldValue(*this, value);
}

void TField::SetValue(const TFieldValue& value) {
    auto converted = ConvertValue(value, ValueClass(), dataType_, fieldName_);
    // Conversion and fitting both finish before anything is written, so a value that either one
    // refuses leaves the field unchanged.
    WriteValue(FitValue(std::move(converted), dataType_, size_, fieldName_));
}

template <typename T>
T TField::ReadAs(TValueClass target) const {
    const auto value = ConvertValue(ReadValue(), target, dataType_, fieldName_);
    // A result that holds no T, such as a blank, gives T() here, where std::get would throw.
    const T* typed = std::get_if<T>(&value);
    return typed ? *typed : T();
}

std::string TField::AsString() const {
    return ReadAs<std::string>(TValueClass::vcString);
}

std::int64_t TField::AsInteger() const {
    return ReadAs<std::int64_t>(TValueClass::vcInteger);
}

double TField::AsFloat() const {
    return ReadAs<double>(TValueClass::vcFloat);
}

bool TField::AsBoolean() const {
    return ReadAs<bool>(TValueClass::vcBoolean);
}

TDateTime TField::AsDateTime() const {
    return ReadAs<TDateTime>(TValueClass::vcDateTime);
}

TBytes TField::AsBytes() const {
    return ReadAs<TBytes>(TValueClass::vcBytes);
}

void TField::FocusControl() {
    dataSet_.DataEvent(TDataEvent::deFocusControl, this);
}

std::unique_ptr<TStream> TBlobField::CreateStream(TBlobStreamMode mode) {
    // Reading needs neither check. For writing, both come before the dataset opens the stream, and
    // a read-only field is reported first even when the dataset isn't being edited.
    if (mode != TBlobStreamMode::bmRead) {
        if (ReadOnly()) {
            DatabaseError(kFieldReadOnly, {DisplayName()});
        }
        if (!IsEditingState(DataSet().State())) {
            DatabaseError(kNotEditing);
        }
    }
    return DataSet().CreateBlobStream(*this, mode);
}

std::unique_ptr<TStream> TBlobField::ReadStream() const {
    // Reading leaves the field as it is; the hook takes a mutable field only
    // because a writing stream marks it.
    return const_cast<TBlobField*>(this)->CreateStream(TBlobStreamMode::bmRead);
}

bool TBlobField::IsNull() const {
    // Asks only for the size; the inherited version would load the whole blob through ReadValue.
    return ReadStream()->Size() == 0;
}

TFieldValue TBlobField::ReadValue() const {
    auto stream = ReadStream();
    TBytes bytes(static_cast<std::size_t>(stream->Size()));
    if (bytes.empty()) {
        return {};
    }
    // Read may deliver fewer bytes than Size announced, so the buffer shrinks to what arrived and
    // carries no zero padding.
    bytes.resize(std::size_t(stream->Read(bytes.data(), static_cast<std::int32_t>(bytes.size()))));
    return bytes;
}

void TBlobField::WriteValue(const TFieldValue& value) {
    // The stream is opened even for a blank value, with nothing written to it; emptying the field
    // is then up to the bmWrite stream.
    auto stream = CreateStream(TBlobStreamMode::bmWrite);
    if (const auto* bytes = std::get_if<TBytes>(&value); bytes && !bytes->empty()) {
        stream->Write(bytes->data(), static_cast<std::int32_t>(bytes->size()));
    }
}

void TBlobField::StreamWritten() noexcept {
    try {
        // Set before the event, so that listeners already see Modified() as true, and it stays set
        // if one of them throws.
        modified_ = true;
        DataSet().DataEvent(TDataEvent::deFieldChange, this);
    } catch (...) {
        HandleException(std::current_exception());
    }
}

}  // namespace qm::table
