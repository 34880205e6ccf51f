// The commands of the menus, the toolbar and the tree menu: topics and
// articles, document files, the move dialog, the About box and printing.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTextFrame>
#include <filesystem>

#include "app/about_box.h"
#include "app/db_edit.h"
#include "app/db_navigator.h"
#include "app/db_rich_edit.h"
#include "app/document_manager.h"
#include "app/main_form.h"
#include "app/move_dialog.h"
#include "app/stored_text.h"
#include "app/user_prompts.h"
#include "document/command_history.h"
#include "document/document_core.h"
#include "document/document_schema.h"

namespace qm::app {
namespace {

// Turns menu, toolbar and tree menu clicks into calls on the document core, the command history
// and the prompts object. Most handlers run their body inside Run. The file commands pass
// FilePrompts to the core, which asks its questions through those callbacks, and a successful save
// or close then ends in ShowFileState. A path left in PendingFileName steers ButtonOpenClick past
// its file dialog, which is how DisplayFile and the recent files open a document. Printing and the
// PDF export share PrintArticle, whose printer must be set up beforehand.
const QString kFileFilter = QStringLiteral("Quillmere Files (*.qmr)");

// File dialogs start in the user's documents folder.
QString DocumentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Shows the busy cursor while it lives.
class TBusyCursor {
public:
    // Qt keeps override cursors on a stack, so each push here needs exactly one pop. The
    // destructor gives it on an early return or an exception too.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would pop a cursor it never pushed.
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Compares the files themselves, not the spelling of the paths, so a relative and an absolute path
// to one file match. An error, such as a path that does not exist, gives false instead of an
// exception.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ignored;
    return std::filesystem::equivalent(a, b, ignored);
}

}  // namespace

void TMainForm::ButtonNewCatClick() {
    Run([this] {
        const std::optional<QString> name = prompts_->InputText(
            QStringLiteral("New Topic"), QStringLiteral("Type the name of the new topic..."),
            topicInput_, document::kCategorySize);
        // Cancel adds nothing.
        if (!name)
            return;
        // Remembered before the conversion, so the next prompt is handed this entry even if
        // ToStored gives no result.
        topicInput_ = *name;
        const std::optional<std::string> stored = ToStored(*name);
        // A name that cannot be stored goes on as an empty string; it does not end the command
        // here.
        History().AddTopic(stored.value_or(std::string()));
    });
}

void TMainForm::DeleteTopic1Click() {
    Run([this] {
        document::TDocumentCore& core = Core();
        // Without an active topic table the && stops early, so no question is asked and confirmed
        // is false.
        const bool confirmed =
            core.TableIndex.Active() &&
            prompts_->Message(TMessageKind::Warning,
                              QStringLiteral("Are you sure you want to delete this topic? All "
                                             "articles in the topic will also be deleted."),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        // Created after the question, so the wait cursor does not lie over the message box.
        const TBusyCursor busy;
        // Called after a No as well; the flag carries the answer.
        History().DeleteTopic(confirmed);
    });
}

void TMainForm::ButtonNewItemClick() {
    Run([this] {
        // A new article puts the focus in its title, ready for typing. False leads to the message
        // about a missing topic.
        if (Core().AddArticle()) {
            EditTitle->setFocus();
            return;
        }
        prompts_->Message(TMessageKind::Warning,
                          QStringLiteral("You need to select or create a topic first!"),
                          QMessageBox::Ok);
    });
}

void TMainForm::Delete1Click() {
    Run([this] {
        if (prompts_->Message(TMessageKind::Confirmation,
                              QStringLiteral("Are you sure you want to delete this article?"),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            History().DeleteArticle();
    });
}

void TMainForm::Undo1Click() {
    Run([this] {
        // words
        if (History().CanUndo())
            History().Undo();
    });
}

void TMainForm::Redo1Click() {
    Run([this] {
        if (History().CanRedo())
            History().Redo();
    });
}

// Watches two widgets. A resize of the client area lays the controls out again and the event still
// travels on, while the undo and redo keys are claimed for the editor.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize)
        FormResize();
    // Qt sends ShortcutOverride to the focused widget before it tries the menu shortcuts.
    // Accepting it makes the key arrive as an ordinary key press, so the editor undoes its own
    // typing and Undo1 or Redo1 does not fire.
    if (watched == RichEdit && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->accept();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::UpdateUndoActions() {
    // The menu or the history may not exist yet when this is called; there is nothing to label
    // then.
    if (!Undo1 || !history_)
        return;
    // The verb "Undo" with the name "Add Topic" gives "Undo Add Topic", and an empty name gives
    // just "Undo". Both texts go into one arg call, so a "%1" inside a name is not filled in
    // again.
    const auto label = [](const char* verb, const std::string& name) {
        return name.empty() ? QString::fromLatin1(verb)
                            : QStringLiteral("%1 %2").arg(QString::fromLatin1(verb),
                                                          QString::fromStdString(name));
    };
    Undo1->setText(label("Undo", History().UndoName()));
    Undo1->setEnabled(History().CanUndo());
    Redo1->setText(label("Redo", History().RedoName()));
    Redo1->setEnabled(History().CanRedo());
}

void TMainForm::Search1Click() {
    Run([this] {
        const std::optional<QString> term =
            prompts_->InputText(QStringLiteral("Search Article Titles..."),
                                QStringLiteral("Type a search term..."), topicSearch_, 250);
        // Cancel searches nothing.
        if (!term)
            return;
        topicSearch_ = *term;
        // A term that cannot be stored starts no search, though it is still remembered for the
        // next prompt.
        if (const std::optional<std::string> stored = ToStored(*term))
            Core().SearchTitles(*stored);
    });
}

// Prints the current article on a printer whose name or output file the caller has already set.
// The work is done on a clone, so the new paint device, page size and margins leave the open
// editor alone.
void TMainForm::PrintArticle(QPrinter& printer) const {
    printer.setDocName(FromStored(Core().TableMain.FieldByName(document::kFieldTitle).AsString()));
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    // A copy laid out for the printer, without the editor's marks.
    const std::unique_ptr<QTextDocument> copy(RichEdit->document()->clone());
    // Lays the text out at the printer's resolution. With the screen's, text sized in points would
    // come out far too small on a high-resolution page.
    copy->documentLayout()->setPaintDevice(&printer);
    // Read after the margins are set, because the rectangle is what they leave of the paper.
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    copy->setPageSize(page.size());
    QTextFrameFormat frame = copy->rootFrame()->frameFormat();
    // The page margins already give the white border; the frame's own margin would add to it.
    frame.setMargin(0);
    copy->rootFrame()->setFrameFormat(frame);
    QPainter painter(&printer);
    for (int number = 0; number < copy->pageCount(); ++number) {
        // The painter has already begun the first page, so a new one is needed only from the
        // second on.
        if (number > 0)
            printer.newPage();
        painter.save();
        // Moves the wanted slice of the document to the top of the sheet. With a page height of
        // 3000, number 2 covers 6000 to 9000 and is shifted up by 6000. The save and restore
        // around it keep the shifts from adding up.
        painter.translate(0, -number * page.height());
        copy->drawContents(&painter,
                           QRectF(0, number * page.height(), page.width(), page.height()));
        painter.restore();
    }
}

void TMainForm::ButtonPrintClick() {
    Run([this] {
        QPrinter printer(QPrinter::HighResolution);
        const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
        // The default printer is taken without a print dialog. Only when there is none is a PDF
        // file offered, and a No or a cancelled file dialog ends the command with nothing printed.
        if (!defaultPrinter.isNull()) {
            printer.setPrinterName(defaultPrinter.printerName());
        } else {
            if (prompts_->Message(TMessageKind::Confirmation,
                                  QStringLiteral("No printer is set up. Write the article as a "
                                                 "PDF file instead?"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
                return;
            const std::optional<QString> file = prompts_->ChooseFileToSave(
                QStringLiteral("Save as PDF..."), DocumentsFolder(),
                QStringLiteral("PDF Files (*.pdf)"), QStringLiteral("pdf"));
            if (!file)
                return;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(*file);
        }
        PrintArticle(printer);
    });
}

void TMainForm::MoveArticleTo1Click() {
    Run([this] {
        if (Core().TableMain.IsEmpty()) {
            prompts_->Message(TMessageKind::Information,
                              QStringLiteral("There is no article to move."), QMessageBox::Ok);
            return;
        }
        // exec runs its own event loop, so this command can arrive again while the dialog is open;
        // the second call ends here.
        if (formDest_)
            return;
        TFormDest dialog(this, Core(), History(), settings_, *prompts_);
        formDest_ = &dialog;
        // Emitted before exec, which does not return until the dialog is closed.
        emit moveDialogShown(&dialog);
        dialog.exec();
    });
}

TAboutBox* TMainForm::AboutBox() const {
    return aboutBox_;
}

void TMainForm::ButtonAboutClick() {
    // The box is made on first use and kept. It is not modal, so it may already be open behind the
    // window; raising and activating bring it forward.
    if (!aboutBox_) {
        aboutBox_ = new TAboutBox(this, *prompts_);
        aboutBox_->setModal(false);
    }
    aboutBox_->show();
    aboutBox_->raise();
    aboutBox_->activateWindow();
}

// The callbacks hold this, so they must not be used after the window is gone.
document::TDocumentPrompts TMainForm::FilePrompts() {
    document::TDocumentPrompts prompts;
    prompts.SaveChanges = [this] {
        switch (prompts_->Message(TMessageKind::Confirmation, QStringLiteral("Save changes?"),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
            case QMessageBox::Yes:
                return document::TSaveChangesAnswer::Yes;
            case QMessageBox::No:
                return document::TSaveChangesAnswer::No;
            // Any answer but Yes or No counts as Cancel, so nothing is dropped by default.
            default:
                return document::TSaveChangesAnswer::Cancel;
        }
    };
    prompts.ChooseFileToSave = [this] { return ChooseFileToSave(); };
    prompts.ChangedOnDisk = [this] {
        // The number is the place of the button in the list, so the cases must keep its order. No
        // choice at all becomes 2, which is Cancel.
        switch (prompts_
                    ->Choose(TMessageKind::Warning,
                             QStringLiteral("The file was changed by another program."),
                             {QStringLiteral("Overwrite it"), QStringLiteral("Save As..."),
                              QStringLiteral("Cancel")})
                    .value_or(2)) {
            case 0:
                return document::TChangedOnDiskAnswer::Overwrite;
            case 1:
                return document::TChangedOnDiskAnswer::SaveAs;
            default:
                return document::TChangedOnDiskAnswer::Cancel;
        }
    };
    return prompts;
}

std::optional<std::string> TMainForm::ChooseFileToSave() {
    for (;;) {
        const std::optional<QString> file = prompts_->ChooseFileToSave(
            QStringLiteral("Save..."), DocumentsFolder(), kFileFilter, QStringLiteral("qmr"));
        if (!file)
            return std::nullopt;
        std::string path = file->toStdString();
        // Another file of that name is replaced only when the user says so;
        // otherwise the dialog asks again.
        std::error_code ignored;
        // The tests run left to right: a new name or the document's own file returns without a
        // question, and only another existing file brings up the message. A No there goes round
        // the loop again.
        if (!std::filesystem::exists(path, ignored) || SameFile(path, Core().CurrentFileName) ||
            prompts_->Message(TMessageKind::Warning,
                              QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                  .arg(QFileInfo(*file).fileName()),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            return path;
    }
}

// Shared by ButtonOpenClick and ReloadFromDisk once the core reports the document as opened.
void TMainForm::ShowOpened() {
    MenuListUpdate();
    if (Core().TableMain.RecordCount() >= 1)
        Nav->setEnabled(true);
    ShowFileState();
}

void TMainForm::ButtonOpenClick() {
    Run([this] {
        // Stays without a value when PendingFileName already holds a path; the core then opens
        // that one, as ReloadFromDisk relies on too.
        std::optional<std::string> chosen;
        if (Core().PendingFileName.empty()) {
            const std::optional<QString> file = prompts_->ChooseFileToOpen(
                QStringLiteral("Load..."), DocumentsFolder(), kFileFilter);
            if (!file)
                return;
            chosen = file->toStdString();
        }
        if (Core().Open(chosen, FilePrompts()) == document::TOpenResult::Opened)
            ShowOpened();
    });
}

void TMainForm::DisplayFile(const std::string& path) {
    // Must be set first, or ButtonOpenClick would show its file dialog.
    Core().PendingFileName = path;
    ButtonOpenClick();
}

void TMainForm::RecentFileClick(int place) {
    const std::vector<std::string>& paths = Core().HistoryList.Paths();
    // Places count from 0, and one outside the list does nothing. An empty path is skipped because
    // it would leave PendingFileName empty and bring up the file dialog. The path is copied, so
    // opening does not depend on the list staying unchanged.
    if (place >= 0 && std::size_t(place) < paths.size() && !paths[std::size_t(place)].empty())
        DisplayFile(std::string(paths[std::size_t(place)]));
}

void TMainForm::BtnSaveClick() {
    Run([this] {
        if (Core().Save(FilePrompts()))
            ShowFileState();
    });
}

void TMainForm::SaveAs1Click() {
    Run([this] {
        // The file is chosen before the core is called, so a cancelled dialog reaches SaveAs as an
        // empty optional.
        if (Core().SaveAs(ChooseFileToSave(), FilePrompts()))
            ShowFileState();
    });
}

void TMainForm::Database1Click() {
    Run([this] { Core().New(FilePrompts()); });
}

void TMainForm::ButtonCloseClick() {
    Run([this] {
        if (Core().Close(FilePrompts()))
            ShowFileState();
    });
}

void TMainForm::Exit1Click() {
    // Goes through the window's close event, just as its close button does.
    close();
}

void TMainForm::ButtonQuitClick() {
    close();
}

}  // namespace qm::app
