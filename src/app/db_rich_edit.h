#pragma once

#include <QTextEdit>
#include <memory>
#include <string>

#include "app/field_data_link.h"

namespace qm::table {
class TDataSource;
}

namespace qm::app {

class TEditorHighlighter;
class TFindReplaceDialog;
class TSpellChecker;
class TUserPrompts;

// The rich-text editor bound to a blob field that holds an article body as
// RTF. A body is shown through the rich-text reader (a body that is not RTF
// as plain text); it is written back through the rich-text writer when the
// record is posted, and only when the user changed it, so that a body read
// from a file is stored back byte for byte otherwise. It takes typing only
// while its ReadOnly setting is off and the record is being edited. Web
// addresses in the text are drawn as links and open with Ctrl+click;
// misspelt words are underlined while spell checking is on.
class TDBRichEdit final : public QTextEdit {
    Q_OBJECT
public:
    TDBRichEdit(QWidget* parent, TUserPrompts& prompts, TSpellChecker& spelling);
    ~TDBRichEdit() override;

    void SetDataSource(table::TDataSource* source) { link_.SetDataSource(source); }
    void SetDataField(std::string name) { link_.SetFieldName(std::move(name)); }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    // Style toggles on the selection (or the typing position): a selection
    // that has the style throughout loses it, any other gains it. The
    // record is put into edit first when it is not being edited.
    void ToggleBold();
    void ToggleItalic();
    void ToggleUnderline();
    // The commands of the context menu.
    void OpenFullEditor();
    void ChooseFont();
    void ToggleBullet();
    void EditParagraph();
    void EditTabs();
    void ShowFind();
    void ShowReplace();
    bool SpellChecking() const;
    void SetSpellChecking(bool on);

    // The context menu the editor offers at `position` (its own
    // coordinates): the spelling suggestions for a misspelt word there,
    // then its commands.
    QMenu* CreateEditorMenu(const QPoint& position);

    // The body as last read from or written to the field.
    const std::string& ShownBody() const { return shownBody_; }

signals:
    void fullEditorOpened(QDialog* dialog);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void ShowField();
    void WriteField();
    void UpdateWritable();
    // Puts the record into edit when it is not; false when it cannot be.
    bool StartEditing();
    void ToggleStyle(bool (*has)(const QTextCharFormat&), void (*set)(QTextCharFormat&, bool));
    void AddSpellingActions(QMenu& menu, const QPoint& position);
    // The web address under a point of the viewport, if any.
    QString AddressAt(const QPoint& viewportPosition) const;

    TUserPrompts& prompts_;
    TSpellChecker& spelling_;
    TFieldDataLink link_;
    TEditorHighlighter* highlighter_;
    TFindReplaceDialog* findDialog_ = nullptr;
    std::string shownBody_;
    bool shown_ = false;
    bool readOnly_ = true;
};

}  // namespace qm::app
