/*
 * Edits a clone of the given text, so that cancelling leaves the original untouched; the caller
 * reads the result from Document() while the dialog still exists.
 */
#include "app/full_editor_dialog.h"

#include <QDialogButtonBox>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/editor_highlighter.h"
#include "app/spell_checker.h"

namespace qm::app {

TFullEditorDialog::TFullEditorDialog(QWidget* parent, const QTextDocument& text,
                                     const TSpellChecker& spelling)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Edit Entry..."));
    resize(640, 480);
    editor_ = new QTextEdit(this);
    // Pasted text arrives plain, while formats already in the copy stay.
    editor_->setAcceptRichText(false);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The editor is the clone's parent and deletes it along with itself.
    QTextDocument* copy = text.clone(editor_);
    editor_->setDocument(copy);
    auto* highlighter = new TEditorHighlighter(copy, spelling);
    // Without a usable dictionary, words go unmarked.
    highlighter->SetSpellChecking(spelling.Available());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editor_);
    layout->addWidget(buttons);
}

const QTextDocument& TFullEditorDialog::Document() const {
    return *editor_->document();
}

}  // namespace qm::app
