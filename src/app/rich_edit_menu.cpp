// The editor's context menu and the commands behind it.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>

#include "app/db_rich_edit.h"
#include "app/editor_highlighter.h"
#include "app/error_report.h"
#include "app/find_replace_dialog.h"
#include "app/full_editor_dialog.h"
#include "app/paragraph_dialogs.h"
#include "app/spell_checker.h"
#include "app/user_prompts.h"

namespace qm::app {
namespace {

// A new bullet hangs its text half an inch in, as the rich-edit control
// indents bullets.
constexpr double kBulletIndent = 24.0;

// Gathers the paragraphs the selection touches, from first to last. Without a selection both ends
// are the cursor's position, which gives the one paragraph it stands in. A selection that ends at
// the very start of a paragraph still includes that paragraph.
QList<QTextBlock> SelectedBlocks(const QTextCursor& cursor) {
    QList<QTextBlock> blocks;
    const QTextDocument* document = cursor.document();
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    for (QTextBlock block = document->findBlock(cursor.selectionStart()); block.isValid();
         block = block.next()) {
        blocks.append(block);
        if (block == last)
            break;
    }
    return blocks;
}

}  // namespace

// Builds a new menu on each call, with entries enabled for the editor's state at that moment. The
// menu is a child of the editor and lives as long as it does unless deleted sooner, so whoever
// shows it should delete it after use.
QMenu* TDBRichEdit::CreateEditorMenu(const QPoint& position) {
    auto* menu = new QMenu(this);
    AddSpellingActions(*menu, position);
    const bool writable = !isReadOnly();
    const bool selected = textCursor().hasSelection();
    // `slot` is generic because the entries mix member functions of QTextEdit with those of this
    // class.
    const auto add = [&](const QString& caption, bool enabled, auto slot) {
        QAction* action = menu->addAction(caption, this, slot);
        action->setEnabled(enabled);
        return action;
    };
    add(QStringLiteral("Edit Entry..."), writable, &TDBRichEdit::OpenFullEditor);
    menu->addSeparator();
    add(QStringLiteral("Cut"), writable && selected, &QTextEdit::cut);
    add(QStringLiteral("Copy"), selected, &QTextEdit::copy);
    add(QStringLiteral("Paste"), writable && canPaste(), &QTextEdit::paste);
    menu->addSeparator();
    add(QStringLiteral("Bold"), writable, &TDBRichEdit::ToggleBold);
    add(QStringLiteral("Italic"), writable, &TDBRichEdit::ToggleItalic);
    add(QStringLiteral("Underline"), writable, &TDBRichEdit::ToggleUnderline);
    add(QStringLiteral("Font..."), writable, &TDBRichEdit::ChooseFont);
    add(QStringLiteral("Bullet"), writable, &TDBRichEdit::ToggleBullet);
    add(QStringLiteral("Paragraph..."), writable, &TDBRichEdit::EditParagraph);
    add(QStringLiteral("Tabs..."), writable, &TDBRichEdit::EditTabs);
    menu->addSeparator();
    add(QStringLiteral("Find..."), true, &TDBRichEdit::ShowFind);
    add(QStringLiteral("Replace..."), writable, &TDBRichEdit::ShowReplace);
    menu->addSeparator();
    QAction* spelling = menu->addAction(QStringLiteral("Spell Check"));
    spelling->setCheckable(true);
    // Checked before the connection below is made, so that setting the initial state does not call
    // SetSpellChecking.
    spelling->setChecked(SpellChecking());
    spelling->setEnabled(spelling_.Available());
    connect(spelling, &QAction::toggled, this, &TDBRichEdit::SetSpellChecking);
    return menu;
}

// Puts the suggestions for the misspelt word under `position` at the top of the menu. It adds
// nothing when checking is off, when no checked word lies there or when the word is correct.
void TDBRichEdit::AddSpellingActions(QMenu& menu, const QPoint& position) {
    if (!SpellChecking())
        return;
    // `position` must be in viewport coordinates, which cursorForPosition expects.
    QTextCursor cursor = cursorForPosition(position);
    const QTextBlock block = cursor.block();
    const qsizetype offset = cursor.position() - block.position();
    // The offsets of the words count from the start of the block, so the cursor's position is made
    // relative to the block as well. The end counts as inside, since a click on the right half of
    // the last letter puts the cursor after it: a word of 5 letters at offset 4 matches offsets 4
    // to 9.
    for (const TWordAt& word : CheckedWords(block.text())) {
        if (offset < word.Start || offset > word.Start + word.Word.size())
            continue;
        if (spelling_.IsCorrect(word.Word))
            return;
        // Back to document positions: in a block that starts at 100, that word runs from 104 to
        // 109. The action below keeps these plain numbers, so they are right only while the text
        // before and in the word stays unchanged until the click.
        const int start = block.position() + int(word.Start);
        const int end = start + int(word.Word.size());
        const QStringList suggestions = spelling_.Suggestions(word.Word);
        for (const QString& suggestion : suggestions.mid(0, 8)) {
            QAction* action = menu.addAction(suggestion, this, [this, start, end, suggestion] {
                RunReported(prompts_, [&] {
                    if (!StartEditing())
                        return;
                    // A cursor of its own leaves the user's selection out of it. Inserting over
                    // the selected word removes the old text and puts in the new as one undo step.
                    QTextCursor replace(document());
                    replace.setPosition(start);
                    replace.setPosition(end, QTextCursor::KeepAnchor);
                    replace.insertText(suggestion);
                });
            });
            action->setEnabled(!isReadOnly());
        }
        if (suggestions.isEmpty())
            menu.addAction(QStringLiteral("(no suggestions)"))->setEnabled(false);
        // Copied because the action runs after this function has returned, when the list that
        // `word` refers to is gone.
        const QString misspelt = word.Word;
        menu.addAction(QStringLiteral("Ignore \u201C%1\u201D").arg(misspelt), this,
                       [this, misspelt] {
                           spelling_.Accept(misspelt);
                           // Accepting the word does not redraw marks already in the text, so the
                           // highlighter goes over the whole document again.
                           highlighter_->rehighlight();
                       });
        menu.addSeparator();
        return;
    }
}

void TDBRichEdit::OpenFullEditor() {
    RunReported(prompts_, [this] {
        if (!StartEditing())
            return;
        TFullEditorDialog dialog(this, *document(), spelling_);
        // Emitted before exec, which does not return until the dialog is closed. The dialog lives
        // on the stack, so receivers must not keep the pointer beyond that.
        emit fullEditorOpened(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // What was confirmed there replaces the text here as one edit.
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        all.insertFragment(QTextDocumentFragment(&dialog.Document()));
        document()->setModified(true);
    });
}

void TDBRichEdit::ChooseFont() {
    RunReported(prompts_, [this] {
        if (!StartEditing())
            return;
        // An empty result means no font was chosen, and the text stays as it is.
        if (const std::optional<QFont> font = prompts_.ChooseFont(currentFont())) {
            QTextCharFormat change;
            // Takes over only the properties set explicitly in the chosen font, so the merge
            // leaves the others as they are in the text. With no selection, the merged format
            // applies to what is typed next.
            change.setFont(*font, QTextCharFormat::FontPropertiesSpecifiedOnly);
            mergeCurrentCharFormat(change);
        }
    });
}

void TDBRichEdit::ToggleBullet() {
    RunReported(prompts_, [this] {
        if (!StartEditing())
            return;
        QTextCursor cursor = textCursor();
        // Groups the changes to all the paragraphs into one undo step; it has to be matched by
        // endEditBlock below.
        cursor.beginEditBlock();
        // The paragraph at the cursor's position, which may be either end of the selection, picks
        // the branch for every selected paragraph. It is read once, before the loop starts
        // changing lists.
        const bool inList = cursor.currentList() != nullptr;
        QTextList* list = nullptr;
        for (const QTextBlock& block : SelectedBlocks(cursor)) {
            QTextBlockFormat format = block.blockFormat();
            if (QTextList* current = block.textList(); inList && current) {
                current->remove(block);
                format.setLeftMargin(0);
                format.setTextIndent(0);
            } else if (!inList) {
                QTextCursor at(block);
                if (!list) {
                    QTextListFormat bullets;
                    bullets.setStyle(QTextListFormat::ListDisc);
                    bullets.setIndent(0);
                    list = at.createList(bullets);
                } else {
                    list->add(block);
                }
                format.setLeftMargin(kBulletIndent);
                format.setTextIndent(0);
            }
            QTextCursor(block).setBlockFormat(format);
        }
        cursor.endEditBlock();
    });
}

void TDBRichEdit::EditParagraph() {
    RunReported(prompts_, [this] {
        if (!StartEditing())
            return;
        // The dialog starts from the paragraph at the cursor, while the merge below reaches each
        // selected one. In a mixed selection, all of them therefore take the four values shown,
        // even those the user did not touch.
        TParagraphDialog dialog(this, textCursor().blockFormat());
        if (dialog.exec() != QDialog::Accepted)
            return;
        QTextCursor cursor = textCursor();
        cursor.mergeBlockFormat(dialog.Format());
    });
}

void TDBRichEdit::EditTabs() {
    RunReported(prompts_, [this] {
        if (!StartEditing())
            return;
        TTabsDialog dialog(this, textCursor().blockFormat().tabPositions());
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Holds nothing but the tab stops, so the merge leaves the alignment and indents of each
        // paragraph alone.
        QTextBlockFormat change;
        change.setTabPositions(dialog.Tabs());
        // textCursor returns a copy, but a change of format made through it goes into the
        // document, so the copy need not be set back.
        textCursor().mergeBlockFormat(change);
    });
}

void TDBRichEdit::ShowFind() {
    // The dialog is made on first use and then kept; ShowFind and ShowReplace share the one
    // instance, and the flag passed to Show tells it which of the two was asked for.
    if (!findDialog_)
        findDialog_ = new TFindReplaceDialog(this, prompts_);
    findDialog_->Show(false);
}

void TDBRichEdit::ShowReplace() {
    // Replacing changes the text, so the dialog opens only if editing can start; ShowFind has no
    // such condition.
    if (!StartEditing())
        return;
    if (!findDialog_)
        findDialog_ = new TFindReplaceDialog(this, prompts_);
    findDialog_->Show(true);
}

}  // namespace qm::app
