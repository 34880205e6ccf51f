#pragma once

#include <QPointer>
#include <QWidget>

#include "app/user_prompts.h"

namespace qm::app {

// The prompts as the running program shows them: message boxes titled with
// the program's name, input boxes that take only what a document can store,
// the font and file dialogs, and the desktop's URL handler.
class TDialogPrompts final : public TUserPrompts {
public:
    explicit TDialogPrompts(QWidget* parent = nullptr) : parent_(parent) {}

    void SetParent(QWidget* parent) { parent_ = parent; }

    QMessageBox::StandardButton Message(TMessageKind kind, const QString& text,
                                        QMessageBox::StandardButtons buttons) override;
    std::optional<QString> InputText(const QString& caption, const QString& prompt,
                                     const QString& value, int maxLength) override;
    std::optional<QFont> ChooseFont(const QFont& initial) override;
    std::optional<QString> ChooseFileToOpen(const QString& caption, const QString& folder,
                                            const QString& filter) override;
    std::optional<QString> ChooseFileToSave(const QString& caption, const QString& folder,
                                            const QString& filter, const QString& suffix) override;
    void OpenUrl(const QUrl& url) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace qm::app
