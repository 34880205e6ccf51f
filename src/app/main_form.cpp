/*
 * Ties the main window to the document, from start-up to closing. Changes in the document reach
 * the tree, link, navigator and undo actions through callbacks set on the document core, and many
 * commands go the other way through Run, which refreshes Undo and Redo afterwards. The controls
 * must exist before those callbacks are attached, and the callbacks must be cleared before the
 * controls are deleted. Closing is held back until the document reports that it is ready to quit.
 */
#include "app/main_form.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QToolButton>

#include "app/about_box.h"
#include "app/command_line.h"
#include "app/db_edit.h"
#include "app/db_navigator.h"
#include "app/db_rich_edit.h"
#include "app/dialog_prompts.h"
#include "app/disk_watcher.h"
#include "app/document_manager.h"
#include "app/document_tree_view.h"
#include "app/error_report.h"
#include "app/file_type_registration.h"
#include "app/find_panel.h"
#include "app/icons.h"
#include "app/link_label.h"
#include "app/spell_checker.h"
#include "app/stored_text.h"
#include "document/command_history.h"
#include "document/document_schema.h"
#include "document/recovery_copy.h"

namespace qm::app {
namespace {

// Draws the icon at 48 pixels and encodes it in memory; the PNG bytes are returned in a string
// that may contain zero bytes, so its length counts.
std::string ProgramIconPng() {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    DrawnPicture(TPicture::Program, 48).save(&buffer, "PNG");
    return png.toStdString();
}

TreeFontSetting SettingOf(const QFont& font) {
    TreeFontSetting setting;
    setting.Name = font.family().toStdString();
    setting.Size = font.pointSize();
    setting.Bold = font.bold();
    setting.Italic = font.italic();
    setting.Underline = font.underline();
    setting.StrikeOut = font.strikeOut();
    return setting;
}

void RefreshDesktopCaches(const std::filesystem::path& dataHome) {
    // The desktop reads file types and programs from caches built by these
    // tools; they are optional, so a missing one changes nothing.
    QProcess::startDetached(QStringLiteral("update-mime-database"),
                            {QString::fromStdString((dataHome / "mime").string())});
    // Both tools are started detached: the window does not wait for them, and the result of the
    // start is ignored.
    QProcess::startDetached(QStringLiteral("update-desktop-database"),
                            {QString::fromStdString((dataHome / "applications").string())});
}

}  // namespace

// Call it once the application object exists, because applicationFilePath needs it. Prompts stays
// null, which makes the window create its own dialogs.
TProgramEnvironment TProgramEnvironment::Default(std::vector<std::string> arguments) {
    TProgramEnvironment environment;
    environment.SettingsFile = TSettingsStore::DefaultFile();
    environment.DataHome = DefaultDataHome();
    environment.ProgramPath = QCoreApplication::applicationFilePath().toStdString();
    environment.Arguments = std::move(arguments);
    environment.RefreshDesktop = &RefreshDesktopCaches;
    environment.RecoveryFolder = DefaultRecoveryFolder();
    return environment;
}

// Members are initialised in the order the class declares them, and this list relies on it:
// history_ takes the core from manager_, and prompts_ may point into ownPrompts_. ownPrompts_
// stays null when the caller supplies prompts, which the caller must then keep alive as long as
// the window.
TMainForm::TMainForm(TProgramEnvironment environment)
    : manager_(std::make_unique<TDocumentManager>(this)),
      history_(std::make_unique<document::TCommandHistory>(manager_->Core())),
      ownPrompts_(environment.Prompts ? nullptr : std::make_unique<TDialogPrompts>(this)),
      prompts_(environment.Prompts ? environment.Prompts : ownPrompts_.get()),
      settings_(TSettingsStore(environment.SettingsFile)),
      spelling_(std::make_unique<TSpellChecker>()) {
    setWindowTitle(QString::fromLatin1(kTitle));
    setWindowIcon(PictureIcon(TPicture::Program));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    BuildControls();
    BuildMenus();
    ConnectDocument();
    BuildOutsideChangeBar();
    // The client area is drawn for 772 x 502 and never gets smaller, so that
    // no control covers another: the window grows instead when the find
    // panel docks beside it.
    client_->setMinimumSize(kClientWidth, kClientHeight);
    // The menu bar takes its height from the window, so it is added on top: with a hint of 22
    // pixels the window becomes 772 x 524.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    // Centres the window on the usable part of the screen. For 1920 x 1080 at the origin and a 772
    // x 524 window, the centres (959, 539) and (385, 261) put the corner at (574, 278).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    TreeView->setFocus();
    StartRecovery(environment);
    // Runs after ConnectDocument, so a file opened here already updates the controls, and before
    // BuildFindPanel, so FindDock is still null in the callbacks.
    StartUp(environment);
    OfferRecoveryCopies();
    BuildFindPanel();
    RichEdit->installEventFilter(this);
    UpdateUndoActions();
}

TMainForm::~TMainForm() {
    closing_ = true;
    // A copy on its way is finished; it stays unless the window was closed
    // cleanly.
    WaitForRecoveryCopy();
    // The document may still post or move as it goes; the window hears
    // nothing more of it.
    document::TDocumentCore& core = Core();
    // These callbacks capture this and reach into the controls deleted below, so they go first.
    core.ActivateCtrls = nullptr;
    core.DeActivateCtrls = nullptr;
    core.OnContentsChanged = nullptr;
    core.TableMain.AfterScroll = nullptr;
    // Child widgets left to the base class would be deleted only after the members, and so after
    // manager_ and its document. Deleting them here keeps the document alive while they go.
    delete diskWatcher_;
    delete FindDock;
    delete client_;
    delete TreeMenu;
}

document::TDocumentCore& TMainForm::Core() const {
    return manager_->Core();
}

// Undo and Redo are refreshed after the command, so commands that go through here need not do it
// themselves.
void TMainForm::Run(const std::function<void()>& command) {
    RunReported(*prompts_, command);
    UpdateUndoActions();
}

// The steps share one Run, so an exception in one skips those after it. The tables are set up
// before a file named on the command line is opened; with none named, nothing is opened and no
// file dialog appears.
void TMainForm::StartUp(const TProgramEnvironment& environment) {
    document::TDocumentCore& core = Core();
    Run([&] {
        core.HistoryList.Assign({});
        core.HistoryList.Assign(settings_.ReadHistory());
        MenuListUpdate();
        RegisterFileType(environment);
        core.CurrentFileName.clear();
        core.DocumentModified = false;
        ApplyOptions();
        core.SetUpDocumentTables();
        core.PendingFileName = PendingFileNameFrom(environment.Arguments);
        if (!core.PendingFileName.empty())
            ButtonOpenClick();
    });
}

void TMainForm::RegisterFileType(const TProgramEnvironment& environment) {
    // A desktop that refuses the registration does not stop the program.
    try {
        // The app:: prefix is needed because this method hides the free function of the same name.
        // The desktop is refreshed only when that function returns true and a refresh was
        // supplied.
        if (app::RegisterFileType(RegistrationFiles(environment.DataHome), environment.ProgramPath,
                                  ProgramIconPng()) &&
            environment.RefreshDesktop)
            environment.RefreshDesktop(environment.DataHome);
    } catch (const std::exception&) {
    }
}

void TMainForm::ApplyOptions() {
    categoryFont_ = settings_.ReadTreeFont(TTreeLevel::Category);
    articleFont_ = settings_.ReadTreeFont(TTreeLevel::Article);
    Core().KeepPreviousVersion = settings_.ReadKeepPreviousVersion();
}

void TMainForm::ConnectDocument() {
    document::TDocumentCore& core = Core();
    // Saves wait for, and hold off, the command-line tool's edits.
    core.LockingProgram = "quillmere";
    core.ActivateCtrls = [this] { ActivateCtrls(); };
    core.DeActivateCtrls = [this] { DeActivateCtrls(); };
    core.OnContentsChanged = [this] {
        TreeView->ContentsChanged();
        UpdateUndoActions();
        // FindDock is null until the constructor's last steps, and a hidden panel is not
        // refreshed.
        if (FindDock && FindDock->isVisible())
            FindPanel->Refresh();
    };
    // The tree is frozen from one signal to the other, so each start must be followed by a finish
    // or the tree stays frozen.
    connect(manager_.get(), &TDocumentManager::fileWorkStarted, TreeView,
            [this] { TreeView->SetFrozen(true); });
    connect(manager_.get(), &TDocumentManager::fileWorkFinished, TreeView,
            [this] { TreeView->SetFrozen(false); });
    core.TableMain.AfterScroll = [this](table::TDataSet&) { TableMainAfterScroll(); };
    core.OnCorrupt = [this](const std::string&) {
        prompts_->Message(TMessageKind::Error, QStringLiteral("This file seems to be corrupt!"),
                          QMessageBox::Ok);
    };
    for (TDBEdit* edit : {EditTitle, EditSrc, EditURL})
        edit->SetDataSource(&core.DataMain);
    EditTitle->SetDataField(std::string(document::kFieldTitle));
    EditSrc->SetDataField(std::string(document::kFieldSource));
    EditURL->SetDataField(std::string(document::kFieldSourceURL));
    RichEdit->SetDataSource(&core.DataMain);
    RichEdit->SetDataField(std::string(document::kFieldItem));
    Nav->SetDataSource(&core.DataMain);
    TreeView->OnCalcNodeAttributes = [this](QFont& font, int level) {
        TreeViewCalcNodeAttributes(font, level);
    };
}

void TMainForm::SetArticleControls(bool active) {
    EditTitle->SetReadOnly(!active);
    RichEdit->SetReadOnly(!active);
    SpdBold->setEnabled(active);
    SpdItal->setEnabled(active);
    SpdUL->setEnabled(active);
    Nav->setEnabled(active);
    SpdEdit->setEnabled(active);
    EditSrc->SetReadOnly(!active);
    EditURL->SetReadOnly(!active);
}

void TMainForm::ActivateCtrls() {
    SetArticleControls(true);
}

void TMainForm::DeActivateCtrls() {
    SetArticleControls(false);
}

// Keeps the link in step with the current article: an empty address disables the label, which then
// ignores clicks. The navigator is only ever switched on here; switching it off is left to
// SetArticleControls.
void TMainForm::TableMainAfterScroll() {
    table::TEngineTable& articles = Core().TableMain;
    if (articles.Active()) {
        const QString address =
            FromStored(articles.FieldByName(document::kFieldSourceURL).AsString());
        URLLabel->SetAddress(address);
        URLLabel->setEnabled(!address.isEmpty());
    }
    if (articles.Active() && articles.RecordCount() >= 1)
        Nav->setEnabled(true);
}

// Fills the recent-file places by position. An empty first path hides the separator, and any later
// path that is filled shows it again. Paths beyond the last place are ignored, and places beyond
// the end of the list keep their state.
void TMainForm::MenuListUpdate() {
    const std::vector<std::string>& paths = Core().HistoryList.Paths();
    for (std::size_t i = 0; i < paths.size() && i < RecentPlaces.size(); ++i) {
        QAction* place = RecentPlaces[i];
        if (paths[i].empty()) {
            place->setVisible(false);
            if (i == 0)
                N6->setVisible(false);
            continue;
        }
        QString name = QFileInfo(QString::fromStdString(paths[i])).fileName();
        // A single & would mark a shortcut letter, so it is doubled: "R&D.txt" in the first place
        // becomes "&1 R&&D.txt", shown as "1 R&D.txt" with 1 as the shortcut.
        name.replace(QChar('&'), QStringLiteral("&&"));
        place->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
        place->setVisible(true);
        N6->setVisible(true);
    }
}

void TMainForm::UpdateTitle() {
    const std::string& file = Core().CurrentFileName;
    // The two-argument arg fills both places in one pass, so a file name that itself contains %1
    // is shown as it is.
    setWindowTitle(file.empty() ? QString::fromLatin1(kTitle)
                                : QStringLiteral("%1 - %2").arg(
                                      QString::fromLatin1(kTitle),
                                      QFileInfo(QString::fromStdString(file)).fileName()));
}

// Level 0 is a category and any other level uses the article font. The stored Size is not applied.
void TMainForm::TreeViewCalcNodeAttributes(QFont& font, int level) const {
    const TreeFontSetting& setting = level == 0 ? categoryFont_ : articleFont_;
    font.setFamily(QString::fromStdString(setting.Name));
    font.setPointSize(8);
    font.setBold(setting.Bold);
    font.setItalic(setting.Italic);
    font.setUnderline(setting.Underline);
    font.setStrikeOut(setting.StrikeOut);
}

// `setting` refers to categoryFont_ or articleFont_, so the repaint picks up the new font through
// TreeViewCalcNodeAttributes. Both levels share fontDlgFont_, so the dialog opens with the font
// chosen last for either.
void TMainForm::ChooseTreeFont(TTreeLevel level, TreeFontSetting& setting) {
    Run([&] {
        const std::optional<QFont> chosen = prompts_->ChooseFont(fontDlgFont_);
        // Cancel changes nothing.
        if (!chosen)
            return;
        fontDlgFont_ = *chosen;
        const TreeFontSetting font = SettingOf(*chosen);
        // Set before the write, so a write that throws still leaves the chosen font in use for
        // this session.
        setting = font;
        settings_.WriteTreeFont(level, font);
        TreeView->viewport()->update();
    });
}

void TMainForm::Category2Click() {
    ChooseTreeFont(TTreeLevel::Category, categoryFont_);
}

void TMainForm::Article1Click() {
    ChooseTreeFont(TTreeLevel::Article, articleFont_);
}

void TMainForm::SpdBoldClick() {
    RichEdit->ToggleBold();
}

void TMainForm::SpdItalClick() {
    RichEdit->ToggleItalic();
}

void TMainForm::SpdULClick() {
    RichEdit->ToggleUnderline();
}

void TMainForm::SpdEditClick() {
    RichEdit->OpenFullEditor();
}

void TMainForm::FormClose() {
    // A history that cannot be written is reported, and the window closes
    // all the same: settings never keep the user from quitting.
    Run([this] { settings_.WriteHistory(Core().HistoryList.Stored()); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Starts false, so a ReadyToQuit that fails with an exception keeps the window open just like
    // a refusal.
    bool ready = false;
    Run([&] { ready = Core().ReadyToQuit(FilePrompts()); });
    if (!ready) {
        event->ignore();
        return;
    }
    FormClose();
    // Comes only after ReadyToQuit has agreed; a refused close returns above and keeps the
    // recovery copy.
    DiscardRecoveryCopy();
    if (aboutBox_)
        aboutBox_->close();
    closing_ = true;
    event->accept();
}

}  // namespace qm::app
