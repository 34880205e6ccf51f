/*
 * Starts the main window on settings and folders made for the case, then checks what it loads,
 * registers, lays out and writes back. Settings and documents have to be on disk before Start,
 * because the window is built and shown there. The layout cases compare the real controls with
 * ExpectedLayout, which works the resize rule out again from the window's outer size. They repeat
 * this after resizing, maximising, docking the find panel and showing the outside-change bar.
 */
#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "app/db_edit.h"
#include "app/db_navigator.h"
#include "app/db_rich_edit.h"
#include "app/document_tree_view.h"
#include "app/find_panel.h"
#include "app/link_label.h"
#include "app/outside_change_bar.h"
#include "app/settings_store.h"
#include "main_form_fixture.h"

namespace qm::app {
namespace {

using testing::MainFormFixture;
using testing::ReadFile;
using testing::WriteFile;

class MainFormStartUp : public MainFormFixture {
protected:
    // Goes by visibility because RecentPlaces also holds entries that are hidden while they have
    // no path to show.
    std::vector<QString> VisiblePlaces() const {
        std::vector<QString> captions;
        for (QAction* place : form->RecentPlaces) {
            if (place->isVisible())
                captions.push_back(place->text());
        }
        return captions;
    }
};

TEST_F(MainFormStartUp, FirstStartHasDefaultsAndCreatesTheSettingsKey) {
    TMainForm& window = Start();
    EXPECT_EQ(window.windowTitle(), "Quillmere 1.0");
    EXPECT_TRUE(Core().HistoryList.Paths().empty());
    EXPECT_TRUE(VisiblePlaces().empty());
    EXPECT_FALSE(window.N6->isVisible());
    for (const TreeFontSetting* font : {&window.CategoryFont(), &window.ArticleFont()})
        EXPECT_EQ(*font, TreeFontSetting{});
    const std::string settings = ReadFile(SettingsFile());
    EXPECT_NE(settings.find("[Software\\Tamberlow\\Quillmere]"), std::string::npos);
    // The default fonts seen above are not written out at the start; the file gets the key but no
    // options.
    EXPECT_EQ(settings.find("Options"), std::string::npos);
    EXPECT_TRUE(Core().TableMain.Active());
    EXPECT_TRUE(Core().TableIndex.Active());
    EXPECT_EQ(Core().TableIndex.RecordCount(), 0);
    EXPECT_TRUE(Core().CurrentFileName.empty());
    EXPECT_FALSE(Core().DocumentModified);
    EXPECT_EQ(window.focusWidget(), window.TreeView);
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(MainFormStartUp, NineHistoryEntriesShowFiveAndSixAreWrittenBack) {
    // Each path is stored as the name of a value whose data is empty, which is why ValueNames
    // reads the list back below.
    std::string history = "[Software\\Tamberlow\\Quillmere\\History]\n";
    std::vector<std::string> paths;
    for (int i = 1; i <= 9; ++i) {
        paths.push_back("/missing/folder/doc" + std::to_string(i) + ".qmr");
        history += "\"" + paths.back() + "\"=\"\"\n";
    }
    WriteFile(SettingsFile(), history);
    Start();
    // All nine are loaded in file order. The limits apply later: five are shown in the menu and
    // six are written when the window closes.
    EXPECT_EQ(Core().HistoryList.Paths(), paths);
    EXPECT_EQ(VisiblePlaces(), (std::vector<QString>{"&1 doc1.qmr", "&2 doc2.qmr", "&3 doc3.qmr",
                                                     "&4 doc4.qmr", "&5 doc5.qmr"}));
    EXPECT_TRUE(form->N6->isVisible());
    form->close();
    // Opens a new store on the file once the window has closed, so the check sees what was written
    // and not what the window held in memory.
    const TSettingsKey key(TSettingsStore(SettingsFile()), TProgramSettings::kKey);
    EXPECT_EQ(key.ValueNames("History"),
              std::vector<std::string>(paths.begin(), paths.begin() + 6));
}

TEST_F(MainFormStartUp, StoredFontsWithBadValuesReadByTheRules) {
    WriteFile(SettingsFile(),
              "[Software\\Tamberlow\\Quillmere\\Options]\n"
              "\"CatSize\"=\"large\"\n\"CatBold\"=\"2\"\n\"ArtItalic\"=\"\"\n"
              "\"ArtFont\"=\"No Such Font Anywhere\"\n");
    TMainForm& window = Start();
    // A size that is not a number gives 8, the bold value "2" counts as true and the empty italic
    // value as false.
    EXPECT_EQ(window.CategoryFont().Size, 8);
    EXPECT_TRUE(window.CategoryFont().Bold);
    EXPECT_FALSE(window.ArticleFont().Italic);
    EXPECT_EQ(window.ArticleFont().Name, "No Such Font Anywhere") << "kept as stored";
}

TEST_F(MainFormStartUp, DocumentNamedOnTheCommandLineOpensBeforeTheWindowShows) {
    const std::string path = WriteSample("my notes.qmr");
    // Given unquoted, the path arrives in two arguments.
    const std::string folder = path.substr(0, path.size() - std::string(" notes.qmr").size());
    // The two arguments have to be joined with one space to give the path back: a folder ending in
    // "/my" and "notes.qmr" become "/my notes.qmr".
    TMainForm& window = Start({folder, "notes.qmr"});
    EXPECT_EQ(Core().CurrentFileName, path);
    EXPECT_EQ(window.windowTitle(), "Quillmere 1.0 - my notes.qmr");
    EXPECT_EQ(Core().HistoryList.Paths(), std::vector<std::string>{path});
    EXPECT_EQ(window.RecentPlaces[0]->text(), "&1 my notes.qmr");
    EXPECT_TRUE(Core().PendingFileName.empty());
}

TEST_F(MainFormStartUp, RegistersTheFileTypeAtEveryStart) {
    Start();
    const std::string entry = ReadFile(DataHome() / "applications" / "quillmere.desktop");
    EXPECT_NE(entry.find("Exec=\"/opt/quillmere/bin/quillmere\" %f"), std::string::npos);
    EXPECT_EQ(desktopRefreshes, 1);
    form->close();
    // The second window is built before the assignment destroys the first, so the first is closed
    // beforehand. The counter belongs to the fixture and carries over: still 1 means that this
    // start asked for no refresh.
    Start();
    EXPECT_EQ(desktopRefreshes, 1) << "unchanged files need no refresh";
}

TEST_F(MainFormStartUp, ARefusedRegistrationDoesNotStopTheStart) {
    // A plain file in the folder's place makes it impossible to create anything beneath it.
    WriteFile(DataHome(), "a file where the data folder should be");
    Start();
    EXPECT_TRUE(Core().TableMain.Active());
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(MainFormStartUp, ControlsSitWhereTheLayoutPutsThem) {
    TMainForm& window = Start();
    EXPECT_EQ(window.ClientArea()->size(), QSize(772, 502));
    EXPECT_EQ(window.ToolBar1->geometry(), QRect(0, 0, 772, 45));
    EXPECT_EQ(window.TreeView->geometry().topLeft(), QPoint(16, 48));
    EXPECT_EQ(window.TreeView->width(), 281);
    EXPECT_EQ(window.TreeView->indentation(), 19);
    // QFont returns the family that was asked for, so this holds even where the font is not
    // installed.
    EXPECT_EQ(window.TreeView->font().family(), "MS Sans Serif");
    EXPECT_EQ(window.lblArticle->pos(), QPoint(312, 52));
    EXPECT_EQ(window.EditTitle->pos(), QPoint(352, 48));
    EXPECT_EQ(window.RichEdit->pos(), QPoint(312, 80));
    // These positions count from the left edge of Panel1, not of the client area. The buttons are
    // 23 wide and stand 24 apart, which leaves one pixel between them.
    EXPECT_EQ(window.SpdBold->geometry(), QRect(0, 3, 23, 22));
    EXPECT_EQ(window.SpdItal->geometry(), QRect(24, 3, 23, 22));
    EXPECT_EQ(window.SpdUL->geometry(), QRect(48, 3, 23, 22));
    EXPECT_EQ(window.Nav->size(), QSize(225, 25));
    EXPECT_EQ(window.lblSrc->x(), 312);
    EXPECT_EQ(window.lblURL->x(), 312);
    EXPECT_EQ(window.URLLabel->text(), "Go!");
    EXPECT_EQ(window.font().family(), "Tahoma");
    EXPECT_EQ(window.font().pointSize(), 8);
    ASSERT_EQ(window.ToolButtons.size(), 10u);
    EXPECT_EQ(window.ToolButtons.front()->toolTip(), "Create a new file......");
    EXPECT_EQ(window.ToolButtons.front()->size(), QSize(39, 38));
    EXPECT_FALSE(window.ToolButtons.front()->icon().isNull()) << "never a blank toolbar";
    EXPECT_EQ(window.ToolButtons.back()->toolTip(), "Close Quillmere...");
    EXPECT_EQ(window.Nav->Button(TDBNavigator::nbFirst)->toolTip(), "Move to first record");
    EXPECT_EQ(window.Nav->Button(TDBNavigator::nbNext)->autoRepeatDelay(), 500);
    EXPECT_EQ(window.Nav->Button(TDBNavigator::nbNext)->autoRepeatInterval(), 100);
    EXPECT_EQ(window.Delete1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
}

// The rule for a window of outer size W x H (frame and caption added to
// the window's own size, menu bar included).
struct ExpectedLayout {
    explicit ExpectedLayout(QSize outer) { Apply(outer); }
    // The rule for the client area alone: the outer size's width less what
    // a docked panel takes.
    static ExpectedLayout ForClient(const TMainForm& window) {
        // Only the width shrinks, since the panel docks at the side; the left positions stay,
        // being measured within the client area. An outer width of 1306 with 260 docked gives
        // 1046, and an editor 1046 - 312 - 16 = 718 wide.
        return ExpectedLayout(
            QSize(window.OuterSize().width() - window.DockedWidth(), window.OuterSize().height()));
    }
    void Apply(QSize outer) {
        const int W = outer.width();
        const int H = outer.height();
        // Of the 137 kept below the editor, 83 hold the panel (25) and two fields of 21, each
        // after a gap of 8. The other 54 allow for the menu bar, the 25 of frame and caption that
        // the outer height includes, and the space left at the bottom.
        editor = QRect(312, 80, W - 312 - 16, H - 80 - 137);
        treeHeight = H - 101;
        // A QRect's bottom() and right() are the last pixel inside it, so the + 1 here and below
        // gives the first free one. With H = 725 the editor covers rows 80 to 587 and the panel
        // starts at 588.
        panel = QRect(312, editor.bottom() + 1, editor.width(), 25);
        // The fields start at 352, 40 to the right of the editor, so being 40 narrower makes their
        // right edges meet.
        titleWidth = editor.width() - 40;
        source = QRect(352, panel.bottom() + 1 + 8, titleWidth, 21);
        url = QRect(352, source.bottom() + 1 + 8, titleWidth - 25, 21);
        spdEditLeft = panel.width() - 39;
        nav = QPoint(412, panel.y());
        link = QPoint(url.right() + 1 + 8, url.y() + 4);
    }
    QRect editor;
    int treeHeight;
    QRect panel;
    int titleWidth;
    QRect source;
    QRect url;
    // Counted from the panel's left edge, while nav and link are places in the client area.
    int spdEditLeft;
    QPoint nav;
    QPoint link;
};

void ExpectLayout(const TMainForm& window, const ExpectedLayout& expected) {
    EXPECT_EQ(window.RichEdit->geometry(), expected.editor);
    EXPECT_EQ(window.TreeView->height(), expected.treeHeight);
    EXPECT_EQ(window.Panel1->geometry(), expected.panel);
    EXPECT_EQ(window.EditTitle->width(), expected.titleWidth);
    EXPECT_EQ(window.EditSrc->geometry(), expected.source);
    EXPECT_EQ(window.lblSrc->y(), expected.source.y() + 4);
    EXPECT_EQ(window.EditURL->geometry(), expected.url);
    EXPECT_EQ(window.lblURL->y(), expected.url.y() + 4);
    EXPECT_EQ(window.SpdEdit->x(), expected.spdEditLeft);
    EXPECT_EQ(window.Nav->pos(), expected.nav);
    EXPECT_EQ(window.URLLabel->pos(), expected.link);
}

TEST_F(MainFormStartUp, ResizeRuleFollowsMaximiseAndRestore) {
    TMainForm& window = Start();
    const QSize normal = window.size();
    // The menu bar's height depends on the style and font, so it is measured as what the window
    // has beyond its 502 pixels of client area.
    const int menu = window.height() - 502;
    // The outer size adds a 3-pixel frame on each side and a 19-pixel caption.
    EXPECT_EQ(window.OuterSize(), QSize(772 + 6, 502 + menu + 25));
    const ExpectedLayout start(window.OuterSize());
    ExpectLayout(window, start);
    EXPECT_LE(window.EditURL->geometry().bottom(), 502) << "all inside the client area";

    window.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() != normal; }));
    const QSize grown = window.size() - normal;
    // Without real growth the comparisons below would pass even if no control had moved.
    ASSERT_GT(grown.width(), 0);
    ExpectLayout(window, ExpectedLayout(window.OuterSize()));
    EXPECT_EQ(window.RichEdit->width(), start.editor.width() + grown.width());
    EXPECT_EQ(window.RichEdit->height(), start.editor.height() + grown.height());
    EXPECT_EQ(window.TreeView->height(), start.treeHeight + grown.height());
    EXPECT_EQ(window.URLLabel->x(), start.link.x() + grown.width());

    window.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == normal; }));
    // The expected layout dates from before maximising, so a size left over from the larger window
    // shows up here.
    ExpectLayout(window, start);
}

// Written out as numbers instead of taken from ExpectedLayout, so that a mistake made both there
// and in the window does not go unnoticed. The editor, for example, is 1006 - 312 - 16 = 678 wide
// and 725 - 80 - 137 = 508 high.
TEST_F(MainFormStartUp, ConcreteSizeGivesTheRulesNumbers) {
    TMainForm& window = Start();
    window.resize(1000, 700);
    // W = 1006, H = 725.
    EXPECT_EQ(window.RichEdit->geometry(), QRect(312, 80, 678, 508));
    EXPECT_EQ(window.TreeView->height(), 624);
    EXPECT_EQ(window.Panel1->geometry(), QRect(312, 588, 678, 25));
    EXPECT_EQ(window.EditTitle->width(), 638);
    EXPECT_EQ(window.EditSrc->geometry(), QRect(352, 621, 638, 21));
    EXPECT_EQ(window.EditURL->geometry(), QRect(352, 650, 613, 21));
    EXPECT_EQ(window.lblURL->y(), 654);
    EXPECT_EQ(window.SpdEdit->x(), 639);
    EXPECT_EQ(window.Nav->pos(), QPoint(412, 588));
    EXPECT_EQ(window.URLLabel->pos(), QPoint(973, 654));
}

// Each control of the article side lies inside the client area, and none
// covers another.
void ExpectNothingOverlaps(const TMainForm& window) {
    const QRect client = window.ClientArea()->rect();
    const QRect panel = window.Panel1->geometry();
    const std::vector<QWidget*> controls = {window.EditTitle, window.RichEdit, window.Panel1,
                                            window.EditSrc,   window.EditURL,  window.URLLabel};
    for (QWidget* control : controls)
        EXPECT_TRUE(client.contains(control->geometry())) << control->objectName().toStdString();
    const QRect nav = window.Nav->geometry();
    EXPECT_TRUE(panel.contains(nav));
    // Nav is placed in the client area but the two buttons within Panel1, so the panel's left edge
    // is added to theirs before comparing.
    EXPECT_GT(nav.left(), panel.left() + window.SpdUL->geometry().right());
    EXPECT_LT(nav.right(), panel.left() + window.SpdEdit->x());
}

TEST_F(MainFormStartUp, DockedFindPanelWidensTheWindowAndTheControlsFollowTheClientArea) {
    TMainForm& window = Start();
    const int normal = window.width();
    window.FindInAll1Click();
    QTRY_VERIFY(window.DockedWidth() > 0);
    // The window grows by what the panel takes, which keeps the client area at its 772. The new
    // size may arrive after the command returns, hence the repeated check.
    QTRY_COMPARE(window.width(), normal + window.DockedWidth());
    EXPECT_EQ(window.ClientArea()->width(), 772);
    EXPECT_GE(window.FindPanel->width(), 250) << "room for the results";
    ExpectLayout(window, ExpectedLayout::ForClient(window));
    ExpectNothingOverlaps(window);

    window.resize(1300, 700);
    ExpectLayout(window, ExpectedLayout::ForClient(window));
    ExpectNothingOverlaps(window);

    // Without the panel the client area takes the whole width again.
    window.FindDock->hide();
    // Closing the panel does not shrink the window again; its 1300 pixels all go to the client
    // area.
    QTRY_COMPARE(window.ClientArea()->width(), 1300);
    ExpectLayout(window, ExpectedLayout(window.OuterSize()));
    ExpectNothingOverlaps(window);
}

// The outside-change bar sits above the editor, which gives up the bar's
// room at its top; every other control keeps the rule's place.
TEST_F(MainFormStartUp, OutsideChangeBarPushesTheEditorDownAtEverySize) {
    TMainForm& window = Start();
    TOutsideChangeBar& bar = *window.OutsideChangeBar;
    const auto check = [&](const char* where) {
        // Names the window size in each failure, including those reported from ExpectLayout.
        SCOPED_TRACE(where);
        for (const filesafety::TDiskState state :
             {filesafety::TDiskState::Changed, filesafety::TDiskState::Missing}) {
            for (const bool modified : {false, true}) {
                const ExpectedLayout rule = ExpectedLayout::ForClient(window);
                bar.Show(state, modified);
                ASSERT_TRUE(bar.isVisible());
                EXPECT_EQ(bar.geometry().topLeft(), QPoint(312, 80));
                EXPECT_EQ(bar.width(), rule.editor.width());
                ExpectedLayout below = rule;
                // setTop moves the upper edge alone, so the editor gets shorter and what lies
                // below it stays put. A bar 40 high covers rows 80 to 119 and puts the editor's
                // top at 124; in the 1000 x 700 window its height drops from 508 to 464.
                below.editor.setTop(bar.geometry().bottom() + 1 + 4);
                ExpectLayout(window, below);
                // The buttons shown fit beside the message, inside the bar.
                for (QPushButton* button :
                     {bar.ReloadButton, bar.DiscardButton, bar.KeepButton, bar.SaveButton}) {
                    // Which buttons are offered depends on the state and on unsaved changes, and a
                    // hidden one has no place worth checking.
                    if (!button->isVisible())
                        continue;
                    EXPECT_TRUE(bar.rect().contains(button->geometry()))
                        << button->text().toStdString();
                    EXPECT_FALSE(button->geometry().intersects(bar.Message->geometry()));
                    EXPECT_GE(button->width(), button->sizeHint().width());
                }
                // The message wraps, so the height it needs depends on its width; less than that
                // would cut off its last line.
                EXPECT_GE(bar.Message->height(), bar.Message->heightForWidth(bar.Message->width()));
                bar.Show(filesafety::TDiskState::Unchanged, modified);
                ASSERT_FALSE(bar.isVisible());
                // The editor must get the whole room back before the next combination, which
                // starts again from the plain rule.
                ExpectLayout(window, rule);
            }
        }
    };
    check("drawn size");
    window.resize(1000, 700);
    check("larger");
    window.FindInAll1Click();
    QTRY_VERIFY(window.DockedWidth() > 0);
    check("beside the find panel");
    window.showMaximized();
    QTRY_VERIFY(window.isMaximized());
    // The find panel is still docked, so this checks the bar with both the panel and the largest
    // size.
    check("maximised");
}

}  // namespace
}  // namespace qm::app
