#pragma once

#include <QLineEdit>
#include <string>

#include "app/field_data_link.h"

namespace qm::table {
class TDataSource;
}

namespace qm::app {

class TUserPrompts;

// A single-line edit bound to a string field of a data source. It takes
// typing only while its ReadOnly setting is off and the dataset is being
// edited or filled; each change goes into the field at once. It holds at
// most the field's size, and a character a document cannot store is
// refused as it is typed, with a hint saying so.
class TDBEdit final : public QLineEdit {
    Q_OBJECT
public:
    TDBEdit(QWidget* parent, TUserPrompts& prompts);

    void SetDataSource(table::TDataSource* source) { link_.SetDataSource(source); }
    void SetDataField(std::string name) { link_.SetFieldName(std::move(name)); }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

signals:
    // A typed or pasted character was refused.
    void characterRefused(const QString& character);

private:
    void ShowField();
    void UpdateWritable();
    void TextEdited(const QString& text);

    TUserPrompts& prompts_;
    TFieldDataLink link_;
    bool readOnly_ = true;
    bool showing_ = false;
};

}  // namespace qm::app
