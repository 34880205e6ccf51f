/*
 * Keeps a line edit and a string field in step. Notices from the link run ShowField and
 * UpdateWritable; typing runs TextEdited, which writes to the field. That write triggers a notice
 * of its own, so showing_ stops ShowField from replacing the text in the middle of a keystroke.
 */
#include "app/db_edit.h"

#include "app/error_report.h"
#include "app/stored_text.h"
#include "app/stored_text_validator.h"
#include "table/dataset.h"
#include "table/field.h"

namespace qm::app {

TDBEdit::TDBEdit(QWidget* parent, TUserPrompts& prompts) : QLineEdit(parent), prompts_(prompts) {
    setValidator(new TStoredTextValidator(this, [this](const QString& character) {
        ShowRefusedCharacter(this, character);
        emit characterRefused(character);
    }));
    link_.OnDataChange = [this] { ShowField(); };
    link_.OnEditingChange = [this] { UpdateWritable(); };
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::TextEdited);
    UpdateWritable();
}

void TDBEdit::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    UpdateWritable();
}

void TDBEdit::UpdateWritable() {
    table::TField* field = link_.Field();
    setReadOnly(readOnly_ || !link_.Editing() || !field || field->ReadOnly());
}

void TDBEdit::ShowField() {
    if (showing_)
        return;
    table::TField* field = link_.Field();
    // A field without a positive size gets QLineEdit's own default limit.
    setMaxLength(field && field->Size() > 0 ? field->Size() : 32767);
    const QString text = field ? FromStored(field->AsString()) : QString();
    // Setting equal text would still move the cursor to the end.
    if (text != this->text())
        setText(text);
    UpdateWritable();
}

void TDBEdit::TextEdited(const QString& text) {
    RunReported(prompts_, [&] {
        table::TField* field = link_.Field();
        const std::optional<std::string> stored = ToStored(text);
        if (!field || !stored || !link_.Edit())
            return;
        // The field's change notice comes back here; the text is already shown.
        showing_ = true;
        try {
            field->SetAsString(*stored);
        } catch (...) {
            // If the flag stayed set after a failed write, later notices would no longer refresh
            // the edit.
            showing_ = false;
            throw;
        }
        showing_ = false;
    });
}

}  // namespace qm::app
