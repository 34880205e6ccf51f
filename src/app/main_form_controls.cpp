// The main window's controls, menus and toolbar, as the layout table places
// and names them.
#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "app/db_edit.h"
#include "app/db_navigator.h"
#include "app/db_rich_edit.h"
#include "app/document_manager.h"
#include "app/document_tree_view.h"
#include "app/icons.h"
#include "app/link_label.h"
#include "app/main_form.h"

namespace qm::app {
namespace {

// Creates the window's widgets at fixed pixel positions and ties buttons and menu entries to the
// form's handlers. BuildControls makes the client area first, since the toolbar, the tree and the
// fields are its children. BuildMenus needs the finished tree, because it connects the tree's
// context menu. Toolbar and menu entries for the same command share one handler, so a change to a
// handler reaches both. Object names are set beside the geometry, so the widgets can be looked up
// by name.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& caption, int left, int top) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

// Returns the control under its own type, so a widget can be created, placed and assigned in one
// expression without a cast.
template <typename Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    return control;
}

// Left is counted from the panel's edge. A top of 3 and a height of 22 end at 25, the height of
// Panel1.
QToolButton* SpeedButton(QWidget* panel, const char* name, const QString& caption, int left,
                         int width, void (*style)(QFont&)) {
    auto* button = Place(new QToolButton(panel), name, left, 3, width, 22);
    button->setText(caption);
    QFont font = button->font();
    // The style changes a copy of the button's font, which is set back below. A null style, as for
    // SpdEdit, keeps the plain font.
    if (style)
        style(font);
    button->setFont(font);
    button->setEnabled(false);
    return button;
}

}  // namespace

void TMainForm::BuildControls() {
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client_);
    // The controls follow the client area, which changes with the window
    // and beside the docked find panel.
    client_->installEventFilter(this);
    document::TDocumentCore& core = Core();

    // Needs client_, the toolbar's parent. The bar takes the top 45 pixels, and the tree and title
    // start at 48.
    BuildToolBar();

    // The tree ends at 48 + 441 = 489, level with the lower edge of EditURL at 468 + 21. Its right
    // edge at 297 leaves 15 pixels before the column that starts at 312.
    TreeView = Place(new TDocumentTreeView(client_, core, *prompts_), "TreeView", 16, 48, 281, 441);
    TreeView->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    TreeView->setIndentation(19);
    TreeView->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    lblArticle = AddLabel(client_, "lblArticle", QStringLiteral("Article"), 312, 52);
    EditTitle = Place(new TDBEdit(client_, *prompts_), "EditTitle", 352, 48, 409, 21);
    RichEdit = Place(new TDBRichEdit(client_, *prompts_, *spelling_), "RichEdit", 312, kEditorTop,
                     449, 321);

    // The format buttons are children of this panel, so they move with it and their positions
    // count from its corner.
    Panel1 = Place(new QFrame(client_), "Panel1", 312, 408, 449, 25);
    Panel1->setFrameStyle(QFrame::NoFrame);
    SpdBold = SpeedButton(Panel1, "SpdBold", QStringLiteral("B"), 0, 23,
                          [](QFont& font) { font.setBold(true); });
    SpdItal = SpeedButton(Panel1, "SpdItal", QStringLiteral("I"), 24, 23,
                          [](QFont& font) { font.setItalic(true); });
    SpdUL = SpeedButton(Panel1, "SpdUL", QStringLiteral("U"), 48, 23,
                        [](QFont& font) { font.setUnderline(true); });
    // Ends flush with the panel: 410 + 39 = 449.
    SpdEdit = SpeedButton(Panel1, "SpdEdit", QStringLiteral("Edit"), 410, 39, nullptr);
    connect(SpdBold, &QToolButton::clicked, this, &TMainForm::SpdBoldClick);
    connect(SpdItal, &QToolButton::clicked, this, &TMainForm::SpdItalClick);
    connect(SpdUL, &QToolButton::clicked, this, &TMainForm::SpdULClick);
    connect(SpdEdit, &QToolButton::clicked, this, &TMainForm::SpdEditClick);

    // The navigator lies over the panel's middle, in front of it.
    Nav = Place(new TDBNavigator(client_, *prompts_), "Nav", 440, 408, 225, 25);
    // Panel and navigator are siblings, so their stacking order decides which one is seen and gets
    // the clicks.
    Nav->raise();

    lblSrc = AddLabel(client_, "lblSrc", QStringLiteral("Source"), 312, 446);
    EditSrc = Place(new TDBEdit(client_, *prompts_), "EditSrc", 352, 442, 409, 21);
    lblURL = AddLabel(client_, "lblURL", QStringLiteral("URL"), 312, 472);
    // Narrower than the source field to make room for the link: the edit ends at 737, and the link
    // runs from 744 to 761, the right edge of the fields above.
    EditURL = Place(new TDBEdit(client_, *prompts_), "EditURL", 352, 468, 385, 21);
    URLLabel = Place(new TLinkLabel(QStringLiteral("Go!"), client_, *prompts_), "URLLabel", 744,
                     472, 17, 13);
    URLLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    URLLabel->setEnabled(false);
}

void TMainForm::BuildToolBar() {
    // The bar is an ordinary child of the client area and is not handed to the main window's
    // toolbar areas. Its height is therefore part of the client coordinates, and the controls
    // below have to start beneath it.
    ToolBar1 = Place(new QToolBar(client_), "ToolBar1", 0, 0, kClientWidth, 45);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    ToolBar1->layout()->setSpacing(0);
    struct ToolButtonLook {
        const char* Name;
        TPicture Picture;
        const char* Hint;
    };
    // A blank widget of fixed width keeps the groups apart without the line a toolbar separator
    // may draw.
    const auto gap = [this] {
        auto* separator = new QWidget(ToolBar1);
        separator->setFixedSize(8, 38);
        ToolBar1->addWidget(separator);
    };
    // Builds one tool button and returns it, so that command can connect it in the same statement.
    // ToolButtons collects them in order from left to right, without the gaps.
    const auto button = [this](const ToolButtonLook& look) {
        auto* tool = new QToolButton(ToolBar1);
        tool->setObjectName(QString::fromLatin1(look.Name));
        tool->setIcon(PictureIcon(look.Picture));
        tool->setIconSize(QSize(32, 32));
        tool->setFixedSize(39, 38);
        tool->setAutoRaise(true);
        tool->setToolTip(QString::fromLatin1(look.Hint));
        ToolBar1->addWidget(tool);
        ToolButtons.push_back(tool);
        return tool;
    };
    // The handlers take no arguments; Qt drops the checked flag that clicked carries.
    const auto command = [this](QToolButton* tool, void (TMainForm::*handler)()) {
        connect(tool, &QToolButton::clicked, this, handler);
    };
    command(button({"ButtonNew", TPicture::NewFile, "Create a new file......"}),
            &TMainForm::Database1Click);
    gap();
    command(button({"ButtonOpen", TPicture::OpenFile, "Open..."}), &TMainForm::ButtonOpenClick);
    command(button({"BtnSave", TPicture::SaveFile, "Save..."}), &TMainForm::BtnSaveClick);
    command(button({"ButtonClose", TPicture::CloseFile, "Close..."}), &TMainForm::ButtonCloseClick);
    gap();
    command(button({"ButtonNewCat", TPicture::NewTopic, "Add a new topic..."}),
            &TMainForm::ButtonNewCatClick);
    command(button({"ButtonNewItem", TPicture::NewArticle, "Add a new article..."}),
            &TMainForm::ButtonNewItemClick);
    gap();
    command(button({"ButtonSearch", TPicture::Search, "Search article titles..."}),
            &TMainForm::Search1Click);
    gap();
    command(button({"ButtonPrint", TPicture::Print, "Print the current article..."}),
            &TMainForm::ButtonPrintClick);
    gap();
    command(button({"ButtonAbout", TPicture::About, "About Quillmere..."}),
            &TMainForm::ButtonAboutClick);
    gap();
    command(button({"ButtonQuit", TPicture::Quit, "Close Quillmere..."}),
            &TMainForm::ButtonQuitClick);
}

// Call this after BuildControls: the last connection needs TreeView. The actions are kept in
// members so that other code can rename, enable or show them, as UpdateUndoActions does.
void TMainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    QMenu* fresh = file->addMenu(QStringLiteral("New"));
    Database1 = fresh->addAction(QStringLiteral("Database"), this, &TMainForm::Database1Click);
    Category1 = fresh->addAction(QStringLiteral("Category"), this, &TMainForm::ButtonNewCatClick);
    Item1 = fresh->addAction(QStringLiteral("Item"), this, &TMainForm::ButtonNewItemClick);
    Open1 = file->addAction(QStringLiteral("Open..."), this, &TMainForm::ButtonOpenClick);
    Save1 = file->addAction(QStringLiteral("Save"), this, &TMainForm::BtnSaveClick);
    SaveAs1 = file->addAction(QStringLiteral("Save As..."), this, &TMainForm::SaveAs1Click);
    Close1 = file->addAction(QStringLiteral("Close"), this, &TMainForm::ButtonCloseClick);
    file->addSeparator();
    Print1 = file->addAction(QStringLiteral("Print Article"), this, &TMainForm::ButtonPrintClick);
    // The new separator marks the spot: the Export menu is inserted before it and so lands right
    // under Print Article.
    BuildExportMenu(file, file->addSeparator());
    // Makes one hidden entry for each recent file place. The number is captured by value, so each
    // entry keeps its own. The first is named N1Placeholder1 but passes 0 to RecentFileClick,
    // which counts from 0.
    for (std::size_t i = 0; i < RecentPlaces.size(); ++i) {
        QAction* place = file->addAction(QStringLiteral("Placeholder%1").arg(i + 1), this,
                                         [this, i] { RecentFileClick(int(i)); });
        place->setObjectName(QStringLiteral("N%1Placeholder1").arg(i + 1));
        place->setVisible(false);
        RecentPlaces[i] = place;
    }
    // Parts the recent files from Exit, and starts hidden as they do.
    N6 = file->addSeparator();
    N6->setObjectName(QStringLiteral("N6"));
    N6->setVisible(false);
    Exit1 = file->addAction(QStringLiteral("E&xit"), this, &TMainForm::Exit1Click);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    Delete1 = edit->addAction(QStringLiteral("Delete"), this, &TMainForm::Delete1Click);
    // Plain Delete stays free for removing text in the editor and the fields.
    Delete1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    edit->addSeparator();
    // The editor and the edits take these keys first while they have the
    // focus, for their own undo.
    Undo1 = edit->addAction(QStringLiteral("Undo"), this, &TMainForm::Undo1Click);
    // The standard key follows the platform and is the same one eventFilter matches for the
    // editor. A fixed key here could drift apart from it.
    Undo1->setShortcut(QKeySequence::Undo);
    Redo1 = edit->addAction(QStringLiteral("Redo"), this, &TMainForm::Redo1Click);
    Redo1->setShortcut(QKeySequence::Redo);
    edit->addSeparator();
    FindInAll1 = edit->addAction(QStringLiteral("Find in All Articles..."), this,
                                 &TMainForm::FindInAll1Click);
    FindInAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));

    // The menu title itself runs the search.
    Search1 = bar->addAction(QStringLiteral("&Search"), this, &TMainForm::Search1Click);

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    QMenu* treeFont = options->addMenu(QStringLiteral("Tree Font"));
    Category2 =
        treeFont->addAction(QStringLiteral("Category..."), this, &TMainForm::Category2Click);
    Article1 = treeFont->addAction(QStringLiteral("Article..."), this, &TMainForm::Article1Click);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    About1 = help->addAction(QStringLiteral("About..."), this, &TMainForm::ButtonAboutClick);

    // Belongs to the window but hangs on no menu bar; it appears only through the popup below.
    TreeMenu = new QMenu(this);
    TreeMenu->setObjectName(QStringLiteral("TreeMenu"));
    AddTopic1 =
        TreeMenu->addAction(QStringLiteral("Add Topic..."), this, &TMainForm::ButtonNewCatClick);
    DeleteTopic1 =
        TreeMenu->addAction(QStringLiteral("Delete Topic"), this, &TMainForm::DeleteTopic1Click);
    TreeMenu->addSeparator();
    MoveArticleTo1 = TreeMenu->addAction(QStringLiteral("Move Article To..."), this,
                                         &TMainForm::MoveArticleTo1Click);
    // For a scrolling view Qt gives the position relative to the viewport, so it is mapped from
    // there; mapping from the tree itself would be off by its frame. popup returns at once and
    // does not wait for a choice.
    connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        TreeMenu->popup(TreeView->viewport()->mapToGlobal(position));
    });
}

}  // namespace qm::app
