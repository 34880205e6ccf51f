/*
 * Searches and replaces text in an editor, through free functions that work on the editor alone
 * and a dialog that feeds them from its fields. The editor's selection carries the state between
 * steps: a search leaves its match selected, and the next replacement acts on that selection. The
 * dialog reads its fields and check boxes afresh at each button press and reports a search without
 * result through the prompts.
 */
#include "app/find_replace_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/user_prompts.h"

namespace qm::app {

bool FindNext(QTextEdit& editor, const QString& text, QTextDocument::FindFlags flags) {
    if (text.isEmpty())
        return false;
    if (editor.find(text, flags))
        return true;
    // The first search covers only the text from the cursor on. The second one starts at the top
    // and may come back to the match already selected, which still counts as found. If it fails
    // too, the old cursor returns with its selection, so the user's place is kept.
    const QTextCursor before = editor.textCursor();
    editor.moveCursor(QTextCursor::Start);
    if (editor.find(text, flags))
        return true;
    editor.setTextCursor(before);
    return false;
}

namespace {

// Compares the selected text itself, so a passage the user selected by hand counts just like one
// that a search found. With case ignored, a selected "Cat" matches "cat".
bool SelectionMatches(const QTextEdit& editor, const QString& text,
                      QTextDocument::FindFlags flags) {
    const QTextCursor cursor = editor.textCursor();
    if (!cursor.hasSelection())
        return false;
    const Qt::CaseSensitivity sensitivity = flags.testFlag(QTextDocument::FindCaseSensitively)
                                                ? Qt::CaseSensitive
                                                : Qt::CaseInsensitive;
    return cursor.selectedText().compare(text, sensitivity) == 0;
}

}  // namespace

// With no match selected, the first call only finds one and the second replaces it. Inserting
// leaves the cursor behind the new text, where the search goes on. The result speaks of that
// search alone, not of whether something was replaced.
bool ReplaceNext(QTextEdit& editor, const QString& text, const QString& replacement,
                 QTextDocument::FindFlags flags) {
    if (SelectionMatches(editor, text, flags))
        editor.textCursor().insertText(replacement);
    return FindNext(editor, text, flags);
}

int ReplaceAll(QTextEdit& editor, const QString& text, const QString& replacement,
               QTextDocument::FindFlags flags) {
    if (text.isEmpty())
        return 0;
    QTextDocument* document = editor.document();
    QTextCursor edit(document);
    // Edit blocks belong to the document, so this cursor's block also takes in the insertions made
    // through the found cursors, and one undo reverts them together.
    edit.beginEditBlock();
    int count = 0;
    for (QTextCursor found = document->find(text, 0, flags); !found.isNull();
         found = document->find(text, found, flags)) {
        // The cursor now stands behind the inserted text and the next search starts there, so
        // replacing "a" with "aa" does not find its own output and run on without end.
        found.insertText(replacement);
        ++count;
    }
    edit.endEditBlock();
    return count;
}

// The editor is the dialog's parent and destroys it, so the plain pointer to the editor stays
// valid as long as the dialog exists.
TFindReplaceDialog::TFindReplaceDialog(QTextEdit* editor, TUserPrompts& prompts)
    : QDialog(editor), editor_(editor), prompts_(prompts) {
    findText_ = new QLineEdit(this);
    replaceText_ = new QLineEdit(this);
    replaceLabel_ = new QLabel(QStringLiteral("Replace &with:"), this);
    replaceLabel_->setBuddy(replaceText_);
    matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
    wholeWord_ = new QCheckBox(QStringLiteral("Match whole word &only"), this);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Fi&nd what:"), findText_);
    fields->addRow(replaceLabel_, replaceText_);
    fields->addRow(matchCase_);
    fields->addRow(wholeWord_);

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* findButton =
        buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::ActionRole);
    replaceButton_ = buttons->addButton(QStringLiteral("&Replace"), QDialogButtonBox::ActionRole);
    replaceAllButton_ =
        buttons->addButton(QStringLiteral("Replace &All"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    findButton->setDefault(true);
    connect(findButton, &QPushButton::clicked, this, &TFindReplaceDialog::Find);
    connect(replaceButton_, &QPushButton::clicked, this, &TFindReplaceDialog::Replace);
    connect(replaceAllButton_, &QPushButton::clicked, this, &TFindReplaceDialog::ReplaceEvery);
    // Closing only hides the window, so its texts and options are still there at the next Show.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

void TFindReplaceDialog::Show(bool replacing) {
    setWindowTitle(replacing ? QStringLiteral("Replace") : QStringLiteral("Find"));
    // One window serves both uses; the replacing parts are hidden when only finding.
    for (QWidget* part :
         {static_cast<QWidget*>(replaceLabel_), static_cast<QWidget*>(replaceText_),
          static_cast<QWidget*>(replaceButton_), static_cast<QWidget*>(replaceAllButton_)})
        part->setVisible(replacing);
    // Qt marks paragraph breaks in selected text with U+2029. A selection across paragraphs would
    // not fit the one-line field, so the field then keeps its earlier text.
    const QString selected = editor_->textCursor().selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        findText_->setText(selected);
    show();
    // The window may already be open behind others, where showing it again changes nothing.
    raise();
    activateWindow();
    findText_->setFocus();
    findText_->selectAll();
}

QTextDocument::FindFlags TFindReplaceDialog::Flags() const {
    QTextDocument::FindFlags flags;
    if (matchCase_->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord_->isChecked())
        flags |= QTextDocument::FindWholeWords;
    return flags;
}

void TFindReplaceDialog::NotFound() {
    prompts_.Message(TMessageKind::Information,
                     QStringLiteral("Cannot find \u201C%1\u201D.").arg(findText_->text()),
                     QMessageBox::Ok);
}

void TFindReplaceDialog::Find() {
    if (!FindNext(*editor_, findText_->text(), Flags()))
        NotFound();
}

void TFindReplaceDialog::Replace() {
    // Edits made through a text cursor ignore the widget's read-only state, so it has to be tested
    // here.
    if (editor_->isReadOnly())
        return;
    if (!ReplaceNext(*editor_, findText_->text(), replaceText_->text(), Flags()))
        NotFound();
}

void TFindReplaceDialog::ReplaceEvery() {
    if (editor_->isReadOnly())
        return;
    if (ReplaceAll(*editor_, findText_->text(), replaceText_->text(), Flags()) == 0)
        NotFound();
}

}  // namespace qm::app
