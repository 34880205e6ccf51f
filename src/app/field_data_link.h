#pragma once

#include <functional>
#include <string>

#include "table/data_link.h"

namespace qm::table {
class TField;
}

namespace qm::app {

// The data link of a control that shows one field of the current record:
// it finds the field when the dataset opens and tells the control when to
// show the value again, when editing starts or ends, and when to write a
// pending edit into the field.
class TFieldDataLink final : public table::TDataLink {
public:
    void SetFieldName(std::string name);
    const std::string& FieldName() const { return fieldName_; }
    // The field while the link is active; null otherwise.
    table::TField* Field() const { return field_; }

    // The value, or the whole record, changed: show it again.
    std::function<void()> OnDataChange;
    std::function<void()> OnEditingChange;
    // The dataset posts: write what the control holds.
    std::function<void()> OnUpdateData;

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void EditingChanged() override;
    void RecordChanged(table::TField* field) override;
    void UpdateData() override;

private:
    void Bind();
    static void Call(const std::function<void()>& handler) {
        if (handler)
            handler();
    }

    std::string fieldName_;
    table::TField* field_ = nullptr;
};

}  // namespace qm::app
