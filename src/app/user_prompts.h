#pragma once

#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <optional>

namespace qm::app {

// The kinds of modal message the program shows; each has its own icon.
enum class TMessageKind { Plain, Information, Warning, Error, Confirmation };

// Everything the program asks of the user or hands to the desktop, behind
// one interface: the window runs on dialogs (TDialogPrompts), and tests
// answer the same questions programmatically.
class TUserPrompts {
public:
    virtual ~TUserPrompts() = default;

    // A modal message with a button set; returns the button pressed
    // (closing the box answers with Cancel, or No, or the only button).
    virtual QMessageBox::StandardButton Message(TMessageKind kind, const QString& text,
                                                QMessageBox::StandardButtons buttons) = 0;
    // A modal input box pre-filled with `value`; nothing after Cancel.
    virtual std::optional<QString> InputText(const QString& caption, const QString& prompt,
                                             const QString& value, int maxLength) = 0;
    virtual std::optional<QFont> ChooseFont(const QFont& initial) = 0;
    // File dialogs; `filter` as Qt writes it ("Quillmere Files (*.qmr)").
    virtual std::optional<QString> ChooseFileToOpen(const QString& caption, const QString& folder,
                                                    const QString& filter) = 0;
    virtual std::optional<QString> ChooseFileToSave(const QString& caption, const QString& folder,
                                                    const QString& filter,
                                                    const QString& suffix) = 0;
    // Hands an address to the desktop (browser, mail program).
    virtual void OpenUrl(const QUrl& url) = 0;
};

}  // namespace qm::app
