/*
 * Looks the field up again whenever its name, the link's activity or the layout changes, then
 * notifies the control, which must cope with a null field.
 */
#include "app/field_data_link.h"

#include "table/dataset.h"

namespace qm::app {

void TFieldDataLink::SetFieldName(std::string name) {
    fieldName_ = std::move(name);
    Bind();
}

void TFieldDataLink::Bind() {
    table::TDataSet* dataSet = DataSet();
    field_ = Active() && dataSet ? dataSet->FindField(fieldName_) : nullptr;
    Call(OnDataChange);
}

void TFieldDataLink::ActiveChanged() {
    Bind();
}

void TFieldDataLink::LayoutChanged() {
    Bind();
}

void TFieldDataLink::EditingChanged() {
    Call(OnEditingChange);
}

void TFieldDataLink::RecordChanged(table::TField* field) {
    // Null stands for the whole record; other fields' changes are ignored.
    if (field == nullptr || field == field_)
        Call(OnDataChange);
}

void TFieldDataLink::UpdateData() {
    Call(OnUpdateData);
}

}  // namespace qm::app
