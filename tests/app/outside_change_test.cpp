/*
 * Drives the main window while a second process rewrites its open document, and checks the bar
 * that announces the change and the question put at a save. A test edits the file with
 * EditWithQmr, makes a rival change with ChangeInWindow, or does both, then waits for the bar with
 * ExpectBar or runs a save command. Answers go into the queues of prompts before the command that
 * needs them, because the question comes up inside that call. prompts.Choices gathers the
 * questions asked over a whole test, so its size counts them.
 */
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>

#include "app/db_edit.h"
#include "app/disk_watcher.h"
#include "app/outside_change_bar.h"
#include "document/document_schema.h"
#include "document/record_navigation.h"
#include "main_form_fixture.h"

namespace qm::app::testing {
namespace {

class OutsideChange : public MainFormFixture {
protected:
    void SetUp() override {
        path = WriteSample("shared.qmr");
        Start({path});
    }

    // Another program changes the document: the command-line tool retitles
    // an article (1 unless said).
    void EditWithQmr(const QString& title, int article = 1) {
        // The tool runs to its end here, so when this returns the file on disk already holds the
        // new title. A failed ASSERT leaves only this helper, and the calling test goes on.
        QProcess qmr;
        qmr.start(QStringLiteral(QM_QMR_PROGRAM),
                  {QStringLiteral("edit-article"), QString::fromStdString(path),
                   QString::number(article), QStringLiteral("--title"), title});
        ASSERT_TRUE(qmr.waitForFinished(60000));
        ASSERT_EQ(qmr.exitCode(), 0) << qmr.readAllStandardError().toStdString();
    }

    // A change of our own in the open document.
    void ChangeInWindow() {
        // The name has to be queued first, as the click asks for it. The sample holds 3 topics, so
        // a count of 4 later means that our change is present and 3 that it is gone.
        prompts.InputAnswers.push_back(QStringLiteral("Ours"));
        form->ButtonNewCatClick();
        ASSERT_TRUE(Core().DocumentModified);
    }

    std::int32_t CurrentArticle() {
        return static_cast<std::int32_t>(
            Core().TableMain.FieldByName(document::kFieldID).AsInteger());
    }

    // Waits until the watcher has shown the bar with exactly these buttons.
    void ExpectBar(std::initializer_list<QPushButton*> buttons) {
        TOutsideChangeBar& bar = *form->OutsideChangeBar;
        // Polls while events run, since the watcher notices the file in its own time. The bar must
        // be up before the loop, because a child widget reports itself visible only when its
        // parents are.
        QTRY_VERIFY(bar.isVisible());
        // All four buttons are checked, so an extra one fails as well: {ReloadButton} also demands
        // that Discard, Keep and Save are hidden.
        for (QPushButton* button :
             {bar.ReloadButton, bar.DiscardButton, bar.KeepButton, bar.SaveButton})
            EXPECT_EQ(button->isVisible(),
                      std::find(buttons.begin(), buttons.end(), button) != buttons.end())
                << button->text().toStdString();
    }

    static inline const QString kQuestion =
        QStringLiteral("The file was changed by another program.");
    std::string path;
};

TEST_F(OutsideChange, OurOwnSavesAskNothingAndShowNoBar) {
    QSignalSpy checks(&form->DiskWatcher(), &TDiskWatcher::checked);
    // The second round replaces a file that the first round's save wrote, so a save must also
    // leave the window knowing its own result as the current state.
    for (int save = 0; save < 2; ++save) {
        ChangeInWindow();
        form->BtnSaveClick();
        EXPECT_FALSE(Core().DocumentModified);
    }
    prompts.SaveAnswers.push_back(QString::fromStdString(path));
    form->SaveAs1Click();
    // The saves' own changes on disk have been looked at, and were ours.
    checks.clear();
    // At least one check has to finish after the last save. Without this wait the loop below could
    // run over an empty list and pass without having tested anything.
    QTRY_VERIFY(!checks.isEmpty());
    for (const QList<QVariant>& check : checks)
        EXPECT_EQ(check[0].value<filesafety::TDiskState>(), filesafety::TDiskState::Unchanged);
    EXPECT_FALSE(form->OutsideChangeBar->isVisible());
    EXPECT_TRUE(prompts.Choices.empty());
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(OutsideChange, WithoutChangesReloadShowsTheEditAndKeepsTheArticleCurrent) {
    // Moves off article 1, so a reload that fell back to the start would show up as a different
    // ID.
    ASSERT_TRUE(document::GoToArticle(Core(), 3));
    EditWithQmr(QStringLiteral("Retitled outside"), 3);
    ExpectBar({form->OutsideChangeBar->ReloadButton});
    EXPECT_EQ(form->OutsideChangeBar->Message->text(), kQuestion);
    QTest::mouseClick(form->OutsideChangeBar->ReloadButton, Qt::LeftButton);
    // Tested at once and without polling: the reload has to be complete when the click returns.
    EXPECT_EQ(CurrentArticle(), 3);
    EXPECT_EQ(form->EditTitle->text(), QStringLiteral("Retitled outside"));
    EXPECT_FALSE(Core().DocumentModified);
    EXPECT_FALSE(form->OutsideChangeBar->isVisible());
    // Nothing asks at the next save: the document is the file again.
    ChangeInWindow();
    form->BtnSaveClick();
    EXPECT_TRUE(prompts.Choices.empty());
}

TEST_F(OutsideChange, WithChangesNothingHappensUntilReloadDiscardsThem) {
    ASSERT_TRUE(document::GoToArticle(Core(), 3));
    ChangeInWindow();
    EditWithQmr(QStringLiteral("Retitled outside"), 3);
    // Taken after the tool's edit. The same bytes further down show that the window wrote nothing
    // while the bar was waiting for an answer.
    const std::string written = ReadFile(path);
    ExpectBar({form->OutsideChangeBar->DiscardButton, form->OutsideChangeBar->KeepButton});
    EXPECT_TRUE(Core().DocumentModified);
    EXPECT_EQ(Core().TableIndex.RecordCount(), 4);
    EXPECT_EQ(ReadFile(path), written);
    QTest::mouseClick(form->OutsideChangeBar->DiscardButton, Qt::LeftButton);
    EXPECT_FALSE(Core().DocumentModified);
    // Back from 4 to 3: our topic went with the discarded changes, and the title below comes from
    // the tool's edit.
    EXPECT_EQ(Core().TableIndex.RecordCount(), 3);
    EXPECT_EQ(CurrentArticle(), 3);
    EXPECT_EQ(form->EditTitle->text(), QStringLiteral("Retitled outside"));
    EXPECT_FALSE(form->OutsideChangeBar->isVisible());
}

TEST_F(OutsideChange, KeepMineKeepsTheChangesAndSaveStillAsks) {
    ChangeInWindow();
    EditWithQmr(QStringLiteral("Retitled outside"));
    ExpectBar({form->OutsideChangeBar->DiscardButton, form->OutsideChangeBar->KeepButton});
    QTest::mouseClick(form->OutsideChangeBar->KeepButton, Qt::LeftButton);
    EXPECT_FALSE(form->OutsideChangeBar->isVisible());
    EXPECT_TRUE(Core().DocumentModified);
    EXPECT_EQ(Core().TableIndex.RecordCount(), 4);
    // Answers are positions in the list of choices, and 0 is "Overwrite it". Keeping our changes
    // only puts the bar away; it does not accept the file on disk as the one we started from, so
    // the save still has to ask once.
    prompts.ChoiceAnswers.push_back(0);
    form->BtnSaveClick();
    EXPECT_EQ(prompts.Choices.size(), 1u);
    EXPECT_EQ(document::ReadDocumentContents(path).Topics.size(), 4u);
}

TEST_F(OutsideChange, ReloadAsksAgainWhenChangesWereMadeAfterTheBarAppeared) {
    EditWithQmr(QStringLiteral("Retitled outside"));
    ExpectBar({form->OutsideChangeBar->ReloadButton});
    ChangeInWindow();
    // The bar went up when there was nothing to lose, so it offers a plain reload. By now there is
    // a change, and the click must not drop it: the bar comes back with Discard and Keep, and the
    // count stays at 4.
    QTest::mouseClick(form->OutsideChangeBar->ReloadButton, Qt::LeftButton);
    ExpectBar({form->OutsideChangeBar->DiscardButton, form->OutsideChangeBar->KeepButton});
    EXPECT_EQ(Core().TableIndex.RecordCount(), 4);
}

TEST_F(OutsideChange, DeletedFileIsSaidSoAndSaveWritesItBack) {
    // Moving the file away leaves nothing at path, which the window reports as a deletion.
    std::filesystem::rename(path, DocumentPath("moved.qmr"));
    ExpectBar({form->OutsideChangeBar->SaveButton});
    EXPECT_TRUE(form->OutsideChangeBar->Message->text().contains(QStringLiteral("deleted")));
    QTest::mouseClick(form->OutsideChangeBar->SaveButton, Qt::LeftButton);
    // With no file at path there is nothing to overwrite, so this save asks no question.
    EXPECT_TRUE(prompts.Choices.empty());
    EXPECT_EQ(document::ReadDocumentContents(path).Topics.size(), 3u);
    // Polled, so the bar may go a moment after the click and not only within it.
    QTRY_VERIFY(!form->OutsideChangeBar->isVisible());
}

// Every command that saves onto the changed file asks before it does.
TEST_F(OutsideChange, SavesAskedForByOtherCommandsAskToo) {
    const std::vector<std::function<void(TMainForm&)>> commands = {
        [](TMainForm& window) { window.ButtonCloseClick(); },
        [](TMainForm& window) { window.Database1Click(); },
        [](TMainForm& window) { window.close(); },
    };
    for (const auto& command : commands) {
        ChangeInWindow();
        EditWithQmr(QStringLiteral("Retitled outside"));
        const std::string written = ReadFile(path);
        // Yes agrees to save the changes, which leads on to the question about the changed file;
        // answer 2 then cancels that one.
        prompts.MessageAnswers.push_back(QMessageBox::Yes);
        prompts.ChoiceAnswers.push_back(2);
        // Choices keeps growing over the rounds, so each round compares with its own start: 0 to
        // 1, 1 to 2, then 2 to 3.
        const std::size_t asked = prompts.Choices.size();
        command(*form);
        EXPECT_EQ(prompts.Choices.size(), asked + 1);
        EXPECT_EQ(ReadFile(path), written);
        // Cancelling the save must cancel the whole command. The next round relies on it, as it
        // needs the same window with the same document still open.
        EXPECT_TRUE(Core().DocumentModified);
        EXPECT_EQ(Core().CurrentFileName, path);
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(OutsideChange, SaveAsOntoTheSameFileAsks) {
    ChangeInWindow();
    EditWithQmr(QStringLiteral("Retitled outside"));
    const std::string written = ReadFile(path);
    prompts.SaveAnswers.push_back(QString::fromStdString(path));
    prompts.ChoiceAnswers.push_back(2);
    form->SaveAs1Click();
    EXPECT_EQ(prompts.Choices.size(), 1u);
    EXPECT_EQ(ReadFile(path), written);
}

TEST_F(OutsideChange, SaveAsksAndCancelLeavesTheOtherProgramsFile) {
    ChangeInWindow();
    EditWithQmr(QStringLiteral("Retitled outside"));
    const std::string written = ReadFile(path);
    prompts.ChoiceAnswers.push_back(2);
    form->BtnSaveClick();
    // Fatal on purpose: the checks below read the last message and Choices[0], which must exist.
    ASSERT_EQ(prompts.Choices.size(), 1u);
    EXPECT_EQ(prompts.Messages.back().Text, kQuestion);
    // This order gives the numbers queued in the other tests their meaning: 0 overwrites, 1 goes
    // on to Save As and 2 cancels.
    EXPECT_EQ(prompts.Choices[0],
              (QStringList{QStringLiteral("Overwrite it"), QStringLiteral("Save As..."),
                           QStringLiteral("Cancel")}));
    EXPECT_EQ(ReadFile(path), written);
    EXPECT_TRUE(Core().DocumentModified);
    // Closing the box cancels as well.
    prompts.ChoiceAnswers.push_back(std::nullopt);
    form->BtnSaveClick();
    // Still compared with the bytes read before the first attempt, so neither cancelled save wrote
    // anything.
    EXPECT_EQ(ReadFile(path), written);
}

TEST_F(OutsideChange, OverwriteWritesOursAndAsksNoMoreAfterwards) {
    ChangeInWindow();
    EditWithQmr(QStringLiteral("Retitled outside"));
    prompts.ChoiceAnswers.push_back(0);
    form->BtnSaveClick();
    EXPECT_FALSE(Core().DocumentModified);
    const document::DocumentContents saved = document::ReadDocumentContents(path);
    EXPECT_EQ(saved.Topics.size(), 4u);
    ChangeInWindow();
    form->BtnSaveClick();
    // The one question is from the first save. Overwriting made our file the known state, so the
    // second save adds none.
    EXPECT_EQ(prompts.Choices.size(), 1u);
}

TEST_F(OutsideChange, SaveAsWritesOursElsewhereAndLeavesTheirs) {
    ChangeInWindow();
    EditWithQmr(QStringLiteral("Retitled outside"));
    const std::string written = ReadFile(path);
    const std::string elsewhere = DocumentPath("mine.qmr");
    // Two prompts follow each other within one save: choice 1 opens Save As, which then takes the
    // file name from SaveAnswers.
    prompts.ChoiceAnswers.push_back(1);
    prompts.SaveAnswers.push_back(QString::fromStdString(elsewhere));
    form->BtnSaveClick();
    EXPECT_EQ(ReadFile(path), written);
    // The document goes on under the new name, so later saves no longer touch the other program's
    // file.
    EXPECT_EQ(Core().CurrentFileName, elsewhere);
    EXPECT_EQ(document::ReadDocumentContents(elsewhere).Topics.size(), 4u);
}

}  // namespace
}  // namespace qm::app::testing
