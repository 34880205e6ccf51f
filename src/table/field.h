#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "table/field_type.h"
#include "table/field_value.h"
#include "table/stream.h"

namespace qm::table {

class TDataSet;

// One column of a dataset, reading and writing the value of the record that
// the dataset's state selects. Values convert between the typed accessors; a
// blank value reads as "", 0, false, day 0 or no bytes.
class TField {
public:
    TField(TDataSet& dataSet, std::string fieldName, TFieldType dataType, std::int32_t size,
           TFieldKind kind);
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet& DataSet() const { return dataSet_; }
    const std::string& FieldName() const { return fieldName_; }
    TFieldType DataType() const { return dataType_; }
    TValueClass ValueClass() const { return ValueClassOf(dataType_); }
    std::int32_t Size() const { return size_; }
    TFieldKind FieldKind() const { return kind_; }
    // The storage's 1-based field number once bound; negative for calculated fields.
    std::int32_t FieldNo() const { return fieldNo_; }

    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    const std::string& DisplayLabel() const { return displayLabel_; }
    void SetDisplayLabel(std::string label);
    // The label when one is set, else the field name: what messages show.
    const std::string& DisplayName() const;

    virtual bool IsNull() const;
    TFieldValue Value() const { return ReadValue(); }
    void SetValue(const TFieldValue& value);
    void Clear() { SetValue(TFieldValue()); }

    std::string AsString() const;
    void SetAsString(std::string value) { SetValue(std::move(value)); }
    std::int64_t AsInteger() const;
    void SetAsInteger(std::int64_t value) { SetValue(value); }
    double AsFloat() const;
    void SetAsFloat(double value) { SetValue(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetValue(value); }
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value) { SetValue(value); }
    TBytes AsBytes() const;
    void SetAsBytes(TBytes value) { SetValue(std::move(value)); }

    // Asks the controls that show this field to take the focus.
    void FocusControl();

    // Runs before a new value is stored; throwing refuses the value.
    std::function<void(TField&, const TFieldValue&)> OnValidate;
    // Runs after the field's value changed.
    std::function<void(TField&)> OnChange;

protected:
    virtual TFieldValue ReadValue() const;
    virtual void WriteValue(const TFieldValue& value);

private:
    friend class TDataSet;  // binds the field number and calculation slot

    template <typename T>
    T ReadAs(TValueClass target) const;

    TDataSet& dataSet_;
    std::string fieldName_;
    TFieldType dataType_;
    std::int32_t size_;
    TFieldKind kind_;
    std::int32_t fieldNo_ = 0;
    int calcSlot_ = -1;
    bool required_ = false;
    bool readOnly_ = false;
    std::string displayLabel_;
};

// A field whose value lives outside the record and is read and written through
// streams the dataset opens on it. A blob without bytes counts as blank.
class TBlobField : public TField {
public:
    using TField::TField;

    // A stream over this field of the current record; write modes are refused
    // outside edit and insert and on a read-only field.
    std::unique_ptr<TStream> CreateStream(TBlobStreamMode mode);

    bool IsNull() const override;
    // True once a stream wrote to the field in the current edit.
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    // For a blob stream that wrote, when it is destroyed: marks the field
    // modified and notifies the dataset; a failure goes to the exception handler.
    void StreamWritten() noexcept;

protected:
    TFieldValue ReadValue() const override;
    void WriteValue(const TFieldValue& value) override;

private:
    std::unique_ptr<TStream> ReadStream() const;

    bool modified_ = false;
};

}  // namespace qm::table
