/*
 * Shows a blob field's RTF body in a text editor and writes it back. ShowField parses the body
 * into the document when the link reports a data change; WriteField turns the document into RTF
 * when the link asks for pending data. Both rely on shownBody_, the stored body last loaded or
 * written, and on the document's modified flag, which marks changes not yet in the field. The
 * style toggles put the dataset into editing first, and addresses in the text open on a Ctrl
 * click.
 */
#include "app/db_rich_edit.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include "app/editor_highlighter.h"
#include "app/error_report.h"
#include "app/rich_text_bridge.h"
#include "app/spell_checker.h"
#include "app/web_address.h"
#include "richtext/reader.h"
#include "richtext/writer.h"
#include "table/dataset.h"
#include "table/field.h"

namespace qm::app {
namespace {

// Gives null for a null field as well as for one of another type, so callers need a single check.
table::TBlobField* BlobOf(table::TField* field) {
    return dynamic_cast<table::TBlobField*>(field);
}

std::string ReadBody(table::TField* field) {
    table::TBlobField* blob = BlobOf(field);
    if (!blob || blob->IsNull())
        return {};
    const std::unique_ptr<table::TStream> stream =
        blob->CreateStream(table::TBlobStreamMode::bmRead);
    std::string body(static_cast<std::size_t>(stream->Size()), '\0');
    // Read returns how many bytes it delivered; the body is cut to that, so no zero padding
    // reaches the RTF reader.
    body.resize(static_cast<std::size_t>(
        stream->Read(body.data(), static_cast<std::int32_t>(body.size()))));
    return body;
}

// Whether every character of the selection has the style.
bool SelectionHas(const QTextCursor& cursor, bool (*has)(const QTextCharFormat&)) {
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextDocument* document = cursor.document();
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Both ranges exclude their end. With a selection from 5 to 8, a fragment covering 0
            // to 5 only touches it and is skipped. A selection with no text fragments, such as one
            // over empty paragraphs, passes as having the style.
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end)
                continue;
            if (!has(fragment.charFormat()))
                return false;
        }
    }
    return true;
}

bool IsBold(const QTextCharFormat& format) {
    // Demi-bold text counts as bold, so toggling it turns bold off rather than making it heavier.
    return format.fontWeight() >= QFont::DemiBold;
}

void SetBold(QTextCharFormat& format, bool on) {
    format.setFontWeight(on ? QFont::Bold : QFont::Normal);
}

bool IsItalic(const QTextCharFormat& format) {
    return format.fontItalic();
}

void SetItalic(QTextCharFormat& format, bool on) {
    format.setFontItalic(on);
}

bool IsUnderlined(const QTextCharFormat& format) {
    return format.fontUnderline();
}

void SetUnderlined(QTextCharFormat& format, bool on) {
    format.setFontUnderline(on);
}

}  // namespace

TDBRichEdit::TDBRichEdit(QWidget* parent, TUserPrompts& prompts, TSpellChecker& spelling)
    : QTextEdit(parent),
      prompts_(prompts),
      spelling_(spelling),
      highlighter_(new TEditorHighlighter(document(), spelling)) {
    setAcceptRichText(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without tracking, Qt reports moves only while a button is held, and the cursor would not
    // change over a link.
    setMouseTracking(true);
    link_.OnDataChange = [this] { ShowField(); };
    link_.OnEditingChange = [this] { UpdateWritable(); };
    link_.OnUpdateData = [this] { WriteField(); };
    highlighter_->SetSpellChecking(spelling_.Available());
    UpdateWritable();
}

TDBRichEdit::~TDBRichEdit() = default;

void TDBRichEdit::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    UpdateWritable();
}

void TDBRichEdit::UpdateWritable() {
    // Being writable takes all three: the control's own setting off, the dataset in editing and a
    // field present.
    setReadOnly(readOnly_ || !link_.Editing() || !link_.Field());
    // Text stays selectable and links clickable while read-only.
    setTextInteractionFlags(isReadOnly() ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                         : Qt::TextEditorInteraction);
}

void TDBRichEdit::ShowField() {
    RunReported(prompts_, [this] {
        const std::string body = ReadBody(link_.Field());
        // While the record is edited the user's unsaved changes stay; a
        // cancel or a move brings the stored body back.
        if (shown_ && body == shownBody_ && (link_.Editing() || !document()->isModified()))
            return;
        shownBody_ = body;
        shown_ = true;
        // Turning undo off clears its history, so the user can't undo back into the text of the
        // record shown before.
        document()->setUndoRedoEnabled(false);
        if (body.empty()) {
            document()->clear();
        } else {
            ToTextDocument(richtext::ReadRtf(body), *document());
        }
        document()->setUndoRedoEnabled(true);
        // Loading marks the document as modified. Left so, WriteField would rewrite a body the
        // user never touched.
        document()->setModified(false);
        moveCursor(QTextCursor::Start);
        UpdateWritable();
    });
}

void TDBRichEdit::WriteField() {
    table::TBlobField* blob = BlobOf(link_.Field());
    // An untouched document is not written, so the stored bytes stay as they were instead of being
    // replaced by a newly generated RTF form.
    if (!blob || !document()->isModified())
        return;
    std::string body = richtext::WriteRtf(FromTextDocument(*document()));
    const std::unique_ptr<table::TStream> stream =
        blob->CreateStream(table::TBlobStreamMode::bmWrite);
    stream->Write(body.data(), static_cast<std::int32_t>(body.size()));
    // The field tells its controls once the stream is done; this one shows
    // that body already.
    shownBody_ = std::move(body);
    // The stream is released only when the function returns, after shownBody_ and this flag are
    // both set. A notice sent then finds nothing to reload, and the cursor and undo history
    // survive.
    document()->setModified(false);
}

bool TDBRichEdit::StartEditing() {
    if (!link_.Editing()) {
        if (table::TDataSet* dataSet = link_.DataSet())
            dataSet->Edit();
    }
    // Asks again instead of assuming that Edit succeeded; a control set to read-only also refuses
    // here.
    return link_.Editing() && !isReadOnly();
}

void TDBRichEdit::ToggleStyle(bool (*has)(const QTextCharFormat&),
                              void (*set)(QTextCharFormat&, bool)) {
    RunReported(prompts_, [&] {
        if (!StartEditing())
            return;
        QTextCursor cursor = textCursor();
        // A mixed selection is first made uniform: if only part of it is bold, the first toggle
        // makes all of it bold and the second clears it. Without a selection, the format at the
        // cursor decides.
        const bool on =
            cursor.hasSelection() ? !SelectionHas(cursor, has) : !has(currentCharFormat());
        // Holds only the one property being changed, so merging it leaves the font, colour and
        // other styles alone.
        QTextCharFormat change;
        set(change, on);
        mergeCurrentCharFormat(change);
    });
}

void TDBRichEdit::ToggleBold() {
    ToggleStyle(&IsBold, &SetBold);
}

void TDBRichEdit::ToggleItalic() {
    ToggleStyle(&IsItalic, &SetItalic);
}

void TDBRichEdit::ToggleUnderline() {
    ToggleStyle(&IsUnderlined, &SetUnderlined);
}

bool TDBRichEdit::SpellChecking() const {
    return highlighter_->SpellChecking();
}

void TDBRichEdit::SetSpellChecking(bool on) {
    highlighter_->SetSpellChecking(on && spelling_.Available());
}

QString TDBRichEdit::AddressAt(const QPoint& viewportPosition) const {
    const QTextCursor cursor = cursorForPosition(viewportPosition);
    const QTextBlock block = cursor.block();
    // Addresses are found per paragraph, so the document position is turned into an offset within
    // its block. An address at 4 with length 10 matches offsets 4 to 13.
    const qsizetype offset = cursor.position() - block.position();
    for (const TWebAddress& address : FindWebAddresses(block.text())) {
        if (offset >= address.Start && offset < address.Start + address.Length)
            return address.Address;
    }
    return {};
}

void TDBRichEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        const QString address = AddressAt(event->position().toPoint());
        if (!address.isEmpty()) {
            // The base class is skipped here, so a click that opens an address is not also handled
            // as an editing click.
            OpenAddress(prompts_, address);
            event->accept();
            return;
        }
    }
    QTextEdit::mouseReleaseEvent(event);
}

void TDBRichEdit::mouseMoveEvent(QMouseEvent* event) {
    const bool overLink = (event->modifiers() & Qt::ControlModifier) &&
                          !AddressAt(event->position().toPoint()).isEmpty();
    // Set on each move, so the cursor returns to normal once the mouse leaves the address or moves
    // with Ctrl released.
    viewport()->setCursor(overLink ? Qt::PointingHandCursor
                                   : (isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor));
    QTextEdit::mouseMoveEvent(event);
}

void TDBRichEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateEditorMenu(event->pos());
    // popup returns while the menu is still open, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace qm::app
