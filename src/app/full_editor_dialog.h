#pragma once

#include <QDialog>

class QTextDocument;
class QTextEdit;

namespace qm::app {

class TSpellChecker;

// "Edit Entry...": a larger window over a copy of the article's text; what
// is confirmed there goes back into the editor.
class TFullEditorDialog final : public QDialog {
public:
    TFullEditorDialog(QWidget* parent, const QTextDocument& text, const TSpellChecker& spelling);

    const QTextDocument& Document() const;
    QTextEdit& Editor() const { return *editor_; }

private:
    QTextEdit* editor_;
};

}  // namespace qm::app
