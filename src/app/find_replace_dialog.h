#pragma once

#include <QDialog>
#include <QTextDocument>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace qm::app {

class TUserPrompts;

// Searching an editor's text: each search starts at the cursor and wraps
// round the end once; a match is selected.
bool FindNext(QTextEdit& editor, const QString& text, QTextDocument::FindFlags flags);
// Replaces the selection when it is a match, then finds the next one.
bool ReplaceNext(QTextEdit& editor, const QString& text, const QString& replacement,
                 QTextDocument::FindFlags flags);
// Replaces every match as one undoable edit; returns how many.
int ReplaceAll(QTextEdit& editor, const QString& text, const QString& replacement,
               QTextDocument::FindFlags flags);

// The modeless Find and Replace window of the editor.
class TFindReplaceDialog final : public QDialog {
public:
    TFindReplaceDialog(QTextEdit* editor, TUserPrompts& prompts);

    // Shows the window for finding only or for replacing too.
    void Show(bool replacing);

private:
    QTextDocument::FindFlags Flags() const;
    void Find();
    void Replace();
    void ReplaceEvery();
    void NotFound();

    QTextEdit* editor_;
    TUserPrompts& prompts_;
    QLineEdit* findText_;
    QLabel* replaceLabel_;
    QLineEdit* replaceText_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QPushButton* replaceButton_;
    QPushButton* replaceAllButton_;
};

}  // namespace qm::app
