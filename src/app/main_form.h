#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program_settings.h"
#include "filesafety/file_fingerprint.h"

class QAction;
class QDockWidget;
class QPrinter;
class QFrame;
class QLabel;
class QMenu;
class QToolBar;
class QTimer;
class QToolButton;

namespace qm::search {
struct TSearchHit;
}

namespace qm::document {
class TCommandHistory;
class TRecoveryWriter;
class TDocumentCore;
struct TDocumentPrompts;
}  // namespace qm::document

namespace qm::app {

class TAboutBox;
class TDBEdit;
class TDiskWatcher;
class TOutsideChangeBar;
class TFormDest;
class TDBNavigator;
class TDBRichEdit;
class TDocumentManager;
class TDocumentTreeView;
class TFindPanel;
class TInputQuietWatch;
class TLinkLabel;
class TSpellChecker;
class TUserPrompts;

// The running program's folder for recovery copies; empty when it cannot
// be made.
std::filesystem::path DefaultRecoveryFolder();

// What the window is started with; the defaults are the running program's.
struct TProgramEnvironment {
    // Answers the window's questions; null for the real dialogs.
    TUserPrompts* Prompts = nullptr;
    std::filesystem::path SettingsFile;
    // Where the file type is registered (the XDG data folder).
    std::filesystem::path DataHome;
    std::filesystem::path ProgramPath;
    // The command line, the program first.
    std::vector<std::string> Arguments;
    // Run when the registration wrote new files, to refresh the desktop's
    // caches; empty runs nothing.
    std::function<void(const std::filesystem::path& dataHome)> RefreshDesktop;
    // Where recovery copies are kept; empty keeps none.
    std::filesystem::path RecoveryFolder;
    // How often a recovery copy is written while there are unsaved changes.
    std::chrono::milliseconds RecoveryInterval = std::chrono::minutes(2);
    // A copy that is due waits for this long a pause in the user's input,
    // but for no longer than RecoveryLongestWait.
    std::chrono::milliseconds RecoveryPause = std::chrono::milliseconds(1500);
    std::chrono::milliseconds RecoveryLongestWait = std::chrono::seconds(30);

    // The running program's settings file, data folder and desktop refresh.
    static TProgramEnvironment Default(std::vector<std::string> arguments);
};

// The program's main window: the tree of topics and articles beside the
// article's editor and edits, with the menu bar, toolbar, tree menu and
// navigator. Controls sit where the layout table puts them (in
// device-independent pixels) and follow the resize rule.
class TMainForm final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 772;
    static constexpr int kClientHeight = 502;
    static constexpr const char* kTitle = "Quillmere 1.0";

    explicit TMainForm(TProgramEnvironment environment);
    ~TMainForm() override;

    document::TDocumentCore& Core() const;
    TDocumentManager& Manager() const { return *manager_; }
    // Add topic, delete topic, delete article and move article go through
    // it, so that Edit > Undo can take them back.
    document::TCommandHistory& History() const { return *history_; }
    TUserPrompts& Prompts() const { return *prompts_; }
    const TProgramSettings& Settings() const { return settings_; }
    const TreeFontSetting& CategoryFont() const { return categoryFont_; }
    const TreeFontSetting& ArticleFont() const { return articleFont_; }

    // Controls, by their names.
    QWidget* ClientArea() const { return client_; }
    QToolBar* ToolBar1 = nullptr;
    TDocumentTreeView* TreeView = nullptr;
    QLabel* lblArticle = nullptr;
    TDBEdit* EditTitle = nullptr;
    TDBRichEdit* RichEdit = nullptr;
    QFrame* Panel1 = nullptr;
    QToolButton* SpdBold = nullptr;
    QToolButton* SpdItal = nullptr;
    QToolButton* SpdUL = nullptr;
    QToolButton* SpdEdit = nullptr;
    TDBNavigator* Nav = nullptr;
    QLabel* lblSrc = nullptr;
    TDBEdit* EditSrc = nullptr;
    QLabel* lblURL = nullptr;
    TDBEdit* EditURL = nullptr;
    TLinkLabel* URLLabel = nullptr;
    QMenu* TreeMenu = nullptr;
    // The five recent-file places and the separator after them.
    std::array<QAction*, 5> RecentPlaces{};
    QAction* N6 = nullptr;
    // Menu and toolbar commands, by the names of their handlers' controls.
    QAction* Database1 = nullptr;
    QAction* Category1 = nullptr;
    QAction* Item1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* Close1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* Search1 = nullptr;
    QAction* Category2 = nullptr;
    QAction* Article1 = nullptr;
    QAction* About1 = nullptr;
    QAction* AddTopic1 = nullptr;
    QAction* DeleteTopic1 = nullptr;
    QAction* MoveArticleTo1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QAction* FindInAll1 = nullptr;
    // File > Export: Markdown, HTML, plain text and JSON, in that order.
    std::vector<QAction*> ExportActions;
    QAction* ArticleAsPdf1 = nullptr;
    // Find in all articles, docked beside the tree; hidden until asked for.
    QDockWidget* FindDock = nullptr;
    TFindPanel* FindPanel = nullptr;
    // Above the editor, which gives up the room, while another program has
    // changed, deleted or moved the document's file.
    TOutsideChangeBar* OutsideChangeBar = nullptr;
    TDiskWatcher& DiskWatcher() const { return *diskWatcher_; }
    std::vector<QToolButton*> ToolButtons;

    // The article controls become editable or read-only.
    void ActivateCtrls();
    void DeActivateCtrls();
    void TableMainAfterScroll();
    // The resize rule, for the window's current size.
    void FormResize();
    void MenuListUpdate();
    // The tree's node font, from the level's setting, always at 8 points.
    void TreeViewCalcNodeAttributes(QFont& font, int level) const;
    // The two tree font commands.
    void Category2Click();
    void Article1Click();
    void SpdBoldClick();
    void SpdItalClick();
    void SpdULClick();
    void SpdEditClick();
    // Topic and article commands.
    void ButtonNewCatClick();
    void DeleteTopic1Click();
    void ButtonNewItemClick();
    void Delete1Click();
    void Search1Click();
    void Undo1Click();
    void Redo1Click();
    // Shows the find panel and puts the cursor in its field.
    void FindInAll1Click();
    // Selects a chosen result's match in the control that shows its field.
    void ShowFoundText(const search::TSearchHit& hit);
    // Prints the article on the default printer, or offers to write it as
    // a PDF file when there is none.
    void ButtonPrintClick();
    void MoveArticleTo1Click();
    // Writes the whole document in the rendering ExportActions[kind] names,
    // to a file chosen in the save dialog.
    void ExportDocument(std::size_t kind);
    // Writes the current article as a PDF file through the print layout.
    void ExportArticlePdf();
    void ButtonAboutClick();
    // Document file commands.
    void Database1Click();
    // Opens the pending document, or one chosen in the dialog.
    void ButtonOpenClick();
    void BtnSaveClick();
    void SaveAs1Click();
    void ButtonCloseClick();
    // Exit and Quit close the window, which asks about unsaved changes.
    void Exit1Click();
    void ButtonQuitClick();
    // Recent-file place 0 to 4.
    void RecentFileClick(int place);
    void DisplayFile(const std::string& path);
    // Shows the document's title in the caption.
    void UpdateTitle();
    // Reads the document's file again, dropping unsaved changes; the current
    // topic and article stay current when they still exist.
    void ReloadFromDisk();
    // Writes a recovery copy while the document has unsaved changes (the
    // timer does so every two minutes, at a pause in the user's input); the
    // writing runs beside the window.
    void SaveRecoveryCopy();
    // Whether a copy is due and waiting for the user to pause.
    bool RecoveryCopyWaiting() const { return recoveryDue_.isValid(); }
    // Returns once the copy on its way is written.
    void WaitForRecoveryCopy();
    QTimer* RecoveryTimer = nullptr;
    // The note that a recovery copy could not be written, while it is open.
    QMessageBox* RecoveryFailureNote() const { return recoveryNote_; }
    // The About box while it is open.
    TAboutBox* AboutBox() const;
    // Writes the article through `printer`: page by page within 1 cm margins,
    // the job titled with the article's title.
    void PrintArticle(QPrinter& printer) const;

signals:
    // The move dialog is about to be shown modally.
    void moveDialogShown(TFormDest* dialog);

public:
    // The outer size the resize rule measures: the window with the frame
    // and caption the layout was drawn for (see FormResize).
    QSize OuterSize() const;
    // What the docked find panel takes from the window's width.
    int DockedWidth() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Applies the resize rule whenever the client area changes size (with
    // the window, or beside the docked find panel), and keeps Undo and Redo
    // keys in the editor, read-only or not.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the editor's top lies while no bar sits above it.
    static constexpr int kEditorTop = 80;

    void BuildControls();
    void BuildMenus();
    void BuildToolBar();
    void BuildFindPanel();
    void BuildExportMenu(QMenu* file, QAction* before);
    void BuildOutsideChangeBar();
    void ShowDiskState(filesafety::TDiskState state);
    // After a file command: the caption, and the watch on the file.
    void ShowFileState();
    void StartRecovery(const TProgramEnvironment& environment);
    // The interval has passed: the copy is taken at the next pause.
    void RecoveryCopyDue();
    // Takes the due copy if the user has paused or waited on long enough;
    // else looks again when that could first be so.
    void TakeDueRecoveryCopy();
    // On the window's thread once a copy was written, or failed to be:
    // the first failure after a good write is told, the rest are not.
    void RecoveryCopyWritten(const QString& failure);
    // At start: each copy left behind with work its file lacks is offered
    // back (Restore / Discard / Decide Later).
    void OfferRecoveryCopies();
    void DiscardRecoveryCopy();
    void ConnectDocument();
    void StartUp(const TProgramEnvironment& environment);
    void RegisterFileType(const TProgramEnvironment& environment);
    void ApplyOptions();
    void ChooseTreeFont(TTreeLevel level, TreeFontSetting& setting);
    // Writes the history back; false when the settings could not be written.
    void FormClose();
    void SetArticleControls(bool active);
    void Run(const std::function<void()>& command);
    // The answers the file commands need: "Save changes?" and the save dialog.
    document::TDocumentPrompts FilePrompts();
    std::optional<std::string> ChooseFileToSave();
    // After a file command: the caption, the recent files and the navigator.
    void ShowOpened();
    // Undo and Redo name what they would do, and are enabled when they can.
    void UpdateUndoActions();

    // The document outlives the controls that show it: they are deleted
    // first, in the destructor.
    std::unique_ptr<TDocumentManager> manager_;
    std::unique_ptr<document::TCommandHistory> history_;
    std::unique_ptr<TUserPrompts> ownPrompts_;
    TUserPrompts* prompts_;
    TProgramSettings settings_;
    std::unique_ptr<TSpellChecker> spelling_;
    TDiskWatcher* diskWatcher_ = nullptr;
    std::filesystem::path recoveryFolder_;
    std::unique_ptr<document::TRecoveryWriter> recovery_;
    // Declared after the writer, so that it is waited for first.
    std::future<void> recoveryWrite_;
    bool recoveryFailureTold_ = false;
    TInputQuietWatch* inputWatch_ = nullptr;
    QTimer* recoveryPauseTimer_ = nullptr;
    std::chrono::milliseconds recoveryPause_{};
    std::chrono::milliseconds recoveryLongestWait_{};
    // Running while a copy is due.
    QElapsedTimer recoveryDue_;
    QPointer<QMessageBox> recoveryNote_;
    QWidget* client_ = nullptr;
    TreeFontSetting categoryFont_;
    TreeFontSetting articleFont_;
    // The font dialog shows the font it returned last.
    QFont fontDlgFont_{QStringLiteral("MS Sans Serif"), 8};
    // The values the two input boxes show next.
    QString topicInput_ = QStringLiteral("New topic...");
    QString topicSearch_;
    QPointer<TAboutBox> aboutBox_;
    QPointer<TFormDest> formDest_;
    bool closing_ = false;
};

}  // namespace qm::app
