/*
 * Puts the program's questions to the user as modal Qt dialogs and turns the outcome into a plain
 * value. A text, font or file answer is an optional that stays empty on a cancel, while a message
 * gives the button pressed. The file choosers share one helper that reads their result.
 */
#include "app/dialog_prompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>

#include "app/stored_text_validator.h"

namespace qm::app {
namespace {

QMessageBox::Icon IconOf(TMessageKind kind) {
    switch (kind) {
        case TMessageKind::Plain:
            break;
        case TMessageKind::Information:
            return QMessageBox::Information;
        case TMessageKind::Warning:
            return QMessageBox::Warning;
        case TMessageKind::Error:
            return QMessageBox::Critical;
        case TMessageKind::Confirmation:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// An accepted dialog with no selected file counts as cancelled, which keeps front() off an empty
// list.
std::optional<QString> Chosen(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

}  // namespace

QMessageBox::StandardButton TDialogPrompts::Message(TMessageKind kind, const QString& text,
                                                    QMessageBox::StandardButtons buttons) {
    QMessageBox box(IconOf(kind), QApplication::applicationName(), text, buttons, parent_);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

std::optional<QString> TDialogPrompts::InputText(const QString& caption, const QString& prompt,
                                                 const QString& value, int maxLength) {
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    // QInputDialog has no setters for a length limit or a validator, so they go on the line edit
    // inside it, once the text is set. An initial value over the limit is cut: with maxLength 5,
    // "abcdefg" shows as "abcde".
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        edit->setMaxLength(maxLength);
        edit->setValidator(new TStoredTextValidator(
            edit, [edit](const QString& character) { ShowRefusedCharacter(edit, character); }));
    }
    // An accepted empty text comes back as an empty string, which callers can tell from the
    // nullopt of a cancel.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<QFont> TDialogPrompts::ChooseFont(const QFont& initial) {
    bool accepted = false;
    // getFont hands back the initial font on a cancel, so the flag is what tells a cancel from
    // choosing the same font again.
    const QFont font = QFontDialog::getFont(&accepted, initial, parent_);
    if (!accepted)
        return std::nullopt;
    return font;
}

std::optional<QString> TDialogPrompts::ChooseFileToOpen(const QString& caption,
                                                        const QString& folder,
                                                        const QString& filter) {
    QFileDialog dialog(parent_, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return Chosen(dialog);
}

std::optional<QString> TDialogPrompts::ChooseFileToSave(const QString& caption,
                                                        const QString& folder,
                                                        const QString& filter,
                                                        const QString& suffix) {
    QFileDialog dialog(parent_, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is added to a typed name that has none: with "txt", "notes" becomes "notes.txt"
    // and "notes.old" stays.
    dialog.setDefaultSuffix(suffix);
    // The program asks itself before replacing another file, so that the
    // question does not depend on which dialog the desktop provides.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return Chosen(dialog);
}

void TDialogPrompts::OpenUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

}  // namespace qm::app
