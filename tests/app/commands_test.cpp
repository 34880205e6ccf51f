/*
 * Runs the commands of the main form from start to finish: new, open, save, search, delete, recent
 * files and printing. The tests click buttons or call the form's handlers, then compare the
 * tables, the window title, the modified flag and the files on disk. Dialogs are replaced by
 * `prompts`: answers are queued per kind (input, message, open, save) before the command runs, and
 * the captions, texts and buttons it asked with are read afterwards. The order of the queued
 * answers has to match the order in which the command asks.
 */
#include <QPrinterInfo>
#include <QProcess>
#include <QToolButton>

#include "app/db_edit.h"
#include "app/db_navigator.h"
#include "app/db_rich_edit.h"
#include "app/document_tree_model.h"
#include "app/document_tree_view.h"
#include "app/settings_store.h"
#include "main_form_fixture.h"
#include "richtext/plain_text.h"
#include "richtext/reader.h"

namespace qm::app {
namespace {

using testing::MainFormFixture;
using testing::ReadFile;

class Commands : public MainFormFixture {
protected:
    void SetUp() override { Start(); }

    std::vector<std::string> Topics() { return Column(Core().TableIndex, "Category"); }
    // Lists the articles of the current topic, not of the whole document, because TableMain
    // follows the topic selected in TableIndex. Call GoToTopic first to look at another topic.
    std::vector<std::string> Titles() { return Column(Core().TableMain, "Title"); }
    void GoToTopic(const std::string& name) { GoTo(Core().TableIndex, "Category", name); }
    void Open(const std::string& path) { OpenDocument(path); }

    // Goes through the form's command and not straight to the tables, so it also sets the modified
    // flag and the value that the input box remembers. The answer is queued first because the
    // command takes it while it runs.
    void AddTopic(const QString& name) {
        prompts.InputAnswers.push_back(name);
        form->ButtonNewCatClick();
        Settle();
    }

    // Has the separate command line program judge the file, so a saved document is not checked
    // just by the code that wrote it. An exit code of 0 means accepted. A program that does not
    // start or end within 60 seconds is reported by the EXPECT here, so the returned code is not
    // the whole verdict.
    static int QmrCheck(const std::string& path) {
        QProcess qmr;
        qmr.start(QStringLiteral(QM_QMR_PROGRAM), {"check", QString::fromStdString(path)});
        EXPECT_TRUE(qmr.waitForFinished(60000));
        return qmr.exitCode();
    }
};

TEST_F(Commands, AWholeSessionComesBackFromItsFile) {
    AddTopic("Travel");
    EXPECT_EQ(prompts.Inputs.back().Caption, "New Topic");
    EXPECT_EQ(prompts.Inputs.back().Prompt, "Type the name of the new topic...");
    EXPECT_EQ(prompts.Inputs.back().Value, "New topic...");
    EXPECT_EQ(prompts.Inputs.back().MaxLength, 50);
    QTest::mouseClick(form->ToolButtons[5], Qt::LeftButton);  // "Add a new article..."
    EXPECT_EQ(form->focusWidget(), form->EditTitle);
    QTest::keyClicks(form->EditTitle, "Islands");
    QTest::keyClicks(form->EditSrc, "Atlas");
    form->RichEdit->setFocus();
    QTest::keyClicks(form->RichEdit, "Warm seas and white houses.");
    QTest::mouseClick(form->Nav->Button(TDBNavigator::nbPost), Qt::LeftButton);

    const std::string path = DocumentPath("session.qmr");
    prompts.SaveAnswers.push_back(QString::fromStdString(path));
    QTest::mouseClick(form->ToolButtons[2], Qt::LeftButton);  // "Save..."
    EXPECT_EQ(form->windowTitle(), "Quillmere 1.0 - session.qmr");
    EXPECT_FALSE(Core().DocumentModified);
    EXPECT_EQ(prompts.SaveDialogs.back().Caption, "Save...");
    EXPECT_EQ(prompts.SaveDialogs.back().Filter, "Quillmere Files (*.qmr)");
    EXPECT_EQ(QmrCheck(path), 0);

    // The save cleared the modified flag, so New empties the tables without asking. With the
    // topics gone, whatever is found after the next Open must have come from the file.
    form->Database1Click();
    Settle();
    EXPECT_TRUE(Topics().empty());
    EXPECT_EQ(form->windowTitle(), "Quillmere 1.0 - session.qmr") << "New keeps the title";

    Open(path);
    EXPECT_EQ(prompts.OpenDialogs.back().Caption, "Load...");
    EXPECT_EQ(Topics(), std::vector<std::string>{"Travel"});
    EXPECT_EQ(Titles(), std::vector<std::string>{"Islands"});
    EXPECT_EQ(Core().TableMain.FieldByName("Source").AsString(), "Atlas");
    EXPECT_EQ(form->RichEdit->toPlainText(), "Warm seas and white houses.");
    EXPECT_TRUE(form->Nav->isEnabled());
    // No message at any point: neither New nor Open saw unsaved changes, and the file passed its
    // checks.
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(Commands, InputBoxesRememberTheirValuesAndCancelDoesNothing) {
    // An empty optional stands for Cancel, as distinct from an empty text that was accepted.
    prompts.InputAnswers.push_back(std::nullopt);
    form->ButtonNewCatClick();
    EXPECT_TRUE(Topics().empty()) << "Cancel adds no topic";
    EXPECT_FALSE(Core().DocumentModified);
    AddTopic("Travel");
    prompts.InputAnswers.push_back(std::nullopt);
    form->ButtonNewCatClick();
    // The box is prefilled with the last accepted name. The first, cancelled box left no such
    // value behind.
    EXPECT_EQ(prompts.Inputs.back().Value, "Travel");
    EXPECT_EQ(Topics(), std::vector<std::string>{"Travel"});

    // The topic added above is unsaved, so opening the sample asks whether to save it first; No
    // lets the open go on.
    prompts.MessageAnswers.push_back(QMessageBox::No);
    Open(WriteSample("sample.qmr"));
    GoToTopic("Travel");
    // Starts on the last of the topic's three titles, Deserts, Islands, Islands. A search for
    // "ISL" then has to go back to record 2, which shows that it begins at the top and ignores
    // case.
    Core().TableMain.Last();
    prompts.InputAnswers.push_back(QStringLiteral("ISL"));
    form->Search1Click();
    EXPECT_EQ(prompts.Inputs.back().Caption, "Search Article Titles...");
    EXPECT_EQ(prompts.Inputs.back().Prompt, "Type a search term...");
    EXPECT_EQ(prompts.Inputs.back().Value, "");
    EXPECT_EQ(Core().TableMain.RecNo(), 2) << "the first title holding the term";
    // Back to record 3, so that a cancelled search which still used the remembered "ISL" would
    // show up as a move to record 2.
    Core().TableMain.Last();
    prompts.InputAnswers.push_back(std::nullopt);
    form->Search1Click();
    EXPECT_EQ(prompts.Inputs.back().Value, "ISL");
    EXPECT_EQ(Core().TableMain.RecNo(), 3) << "Cancel searches nothing";
}

TEST_F(Commands, ArticleCommandsAskOrWarnAsTheyShould) {
    prompts.MessageAnswers.push_back(QMessageBox::Ok);
    form->ButtonNewItemClick();
    EXPECT_EQ(prompts.Messages.back().Text, "You need to select or create a topic first!");
    EXPECT_EQ(prompts.Messages.back().Kind, TMessageKind::Warning);
    // The refusal comes before the table starts an insert, so no half-made record is left waiting
    // for a topic.
    EXPECT_EQ(Core().TableMain.State(), table::TDataSetState::dsBrowse);

    Open(WriteSample("sample.qmr"));
    prompts.MessageAnswers.push_back(QMessageBox::No);
    form->Delete1Click();
    EXPECT_EQ(prompts.Messages.back().Text, "Are you sure you want to delete this article?");
    EXPECT_EQ(Titles(), std::vector<std::string>{"Bread"});
    prompts.MessageAnswers.push_back(QMessageBox::Yes);
    form->Delete1Click();
    EXPECT_TRUE(Titles().empty());
    // Deleting in an empty topic is refused by the table, and reported.
    prompts.MessageAnswers.push_back(QMessageBox::Yes);
    // The second of two answers: Yes goes to the question and this Ok to the error box that
    // reports the refusal.
    prompts.MessageAnswers.push_back(QMessageBox::Ok);
    form->Delete1Click();
    EXPECT_EQ(prompts.Messages.back().Kind, TMessageKind::Error);
}

TEST_F(Commands, DeleteTopicTakesOnlyItsOwnArticles) {
    // The sample has three topics, Cooking, Travel and travel. The last two differ in case alone,
    // which makes them the test of whether a delete picks articles by the exact name.
    Open(WriteSample("sample.qmr"));
    GoToTopic("Travel");
    prompts.MessageAnswers.push_back(QMessageBox::No);
    form->DeleteTopic1Click();
    EXPECT_EQ(prompts.Messages.back().Text,
              "Are you sure you want to delete this topic? All articles in the topic will also "
              "be deleted.");
    EXPECT_EQ(prompts.Messages.back().Kind, TMessageKind::Warning);
    EXPECT_EQ(Topics().size(), 3u);
    EXPECT_TRUE(Core().DocumentModified) << "even after No";

    GoToTopic("Travel");
    prompts.MessageAnswers.push_back(QMessageBox::Yes);
    form->DeleteTopic1Click();
    Settle();
    // An override cursor applies to the whole application until it is restored, so one left behind
    // by the delete would stay over every window.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is gone again";
    EXPECT_EQ(Topics(), (std::vector<std::string>{"Cooking", "travel"}));
    GoToTopic("travel");
    EXPECT_EQ(Titles(), std::vector<std::string>{"Rivers"});
    GoToTopic("Cooking");
    EXPECT_EQ(Titles(), std::vector<std::string>{"Bread"});
    // The tree is compared as well as the table, since it has its own model that has to drop the
    // deleted topic's row.
    EXPECT_EQ(form->TreeView->Model().rowCount(), 2);
}

TEST_F(Commands, RecentFilesShowTheFiveLatestAndOpenAgain) {
    std::vector<std::string> paths;
    // Six files for five places: doc6 ends up first and doc1 falls off the menu.
    for (int i = 1; i <= 6; ++i) {
        paths.push_back(WriteSample("doc" + std::to_string(i) + ".qmr"));
        Open(paths.back());
    }
    std::vector<QString> captions;
    for (QAction* place : form->RecentPlaces)
        captions.push_back(place->isVisible() ? place->text() : QString());
    EXPECT_EQ(captions, (std::vector<QString>{"&1 doc6.qmr", "&2 doc5.qmr", "&3 doc4.qmr",
                                              "&4 doc3.qmr", "&5 doc2.qmr"}));
    EXPECT_TRUE(form->N6->isVisible());
    // Place 2 shows doc4, which is paths[3] because the vector counts from zero. Opening it moves
    // the entry to the front instead of adding a second one.
    form->RecentPlaces[2]->trigger();
    Settle();
    EXPECT_EQ(Core().CurrentFileName, paths[3]);
    EXPECT_EQ(form->RecentPlaces[0]->text(), "&1 doc4.qmr");
    EXPECT_EQ(form->windowTitle(), "Quillmere 1.0 - doc4.qmr");
    EXPECT_EQ(prompts.OpenDialogs.size(), 6u) << "a recent file opens without the dialog";
    form->close();
    const TSettingsKey key(TSettingsStore(SettingsFile()), TProgramSettings::kKey);
    // The stored history is longer than the menu and still holds doc1. After doc4 moved up the
    // order is 4, 6, 5, 3, 2, 1, hence the indexes 3, 5, 4, 2, 1, 0.
    EXPECT_EQ(key.ValueNames("History"), (std::vector<std::string>{paths[3], paths[5], paths[4],
                                                                   paths[2], paths[1], paths[0]}));
}

TEST_F(Commands, ACorruptFileChangesNothing) {
    const std::string good = WriteSample("good.qmr");
    Open(good);
    // Leaves an unsaved change, so the test can tell whether a bad file costs the user anything.
    AddTopic("Unsaved");
    const std::string bad = DocumentPath("bad.qmr");
    testing::WriteFile(bad, "this is not a document at all");
    prompts.MessageAnswers.push_back(QMessageBox::Ok);
    Open(bad);
    // Exactly one message although the document has unsaved changes: the new file is read and
    // found corrupt before the question about saving would come up.
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text, "This file seems to be corrupt!");
    EXPECT_EQ(prompts.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(prompts.Messages[0].Buttons, QMessageBox::Ok);
    EXPECT_EQ(form->windowTitle(), "Quillmere 1.0 - good.qmr");
    EXPECT_EQ(Core().CurrentFileName, good);
    EXPECT_EQ(Core().HistoryList.Paths(), std::vector<std::string>{good});
    // The sample's three topics plus "Unsaved": the tables were not cleared for the failed load.
    EXPECT_EQ(Topics().size(), 4u);
}

TEST_F(Commands, UnsavedChangesAreAskedAboutAndCancelAbandonsTheCommand) {
    const std::string path = WriteSample("sample.qmr");
    Open(path);
    AddTopic("Unsaved");
    const std::string other = WriteSample("other.qmr");
    // Runs one command with Cancel queued and checks that it asked exactly once and changed
    // nothing. The document stays modified after each run, so the same state serves for the next
    // command, and SCOPED_TRACE names the one that failed.
    const auto cancelled = [&](const char* command, const std::function<void()>& run) {
        SCOPED_TRACE(command);
        const std::size_t asked = prompts.Messages.size();
        prompts.MessageAnswers.push_back(QMessageBox::Cancel);
        run();
        Settle();
        ASSERT_EQ(prompts.Messages.size(), asked + 1);
        EXPECT_EQ(prompts.Messages.back().Text, "Save changes?");
        EXPECT_EQ(prompts.Messages.back().Buttons,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(Topics().size(), 4u);
        EXPECT_EQ(Core().CurrentFileName, path);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(Core().DocumentModified);
    };
    cancelled("close box", [&] { EXPECT_FALSE(form->close()); });
    cancelled("Exit", [&] { form->Exit1->trigger(); });
    cancelled("Quit", [&] { QTest::mouseClick(form->ToolButtons.back(), Qt::LeftButton); });
    cancelled("New", [&] { form->Database1Click(); });
    cancelled("Close", [&] { form->ButtonCloseClick(); });
    // The other file has to be a valid document, because a corrupt one is refused before the
    // question is asked.
    cancelled("Open", [&] { Open(other); });

    // No drops the changes; the window closes.
    prompts.MessageAnswers.push_back(QMessageBox::No);
    EXPECT_TRUE(form->close());
    // The file still has its three topics; a fourth would mean that "Unsaved" was written despite
    // No.
    EXPECT_EQ(document::ReadDocumentContents(path).Topics.size(), 3u);
}

TEST_F(Commands, YesSavesBeforeTheCommandGoesOn) {
    AddTopic("Travel");
    const std::string path = DocumentPath("asked.qmr");
    prompts.MessageAnswers.push_back(QMessageBox::Yes);
    // The document has no file name yet, so Yes leads on to the save dialog and a second answer is
    // needed.
    prompts.SaveAnswers.push_back(QString::fromStdString(path));
    form->ButtonCloseClick();
    EXPECT_TRUE(Topics().empty());
    EXPECT_EQ(form->windowTitle(), "Quillmere 1.0");
    EXPECT_TRUE(Core().CurrentFileName.empty());
    // Close emptied the tables, so the topic in the file shows that the save came first.
    EXPECT_EQ(document::ReadDocumentContents(path).Topics.size(), 1u);
}

TEST_F(Commands, SaveAsAsksBeforeReplacingAnotherFile) {
    const std::string mine = WriteSample("mine.qmr");
    Open(mine);
    AddTopic("Added");
    const std::string theirs = DocumentPath("theirs.qmr");
    testing::WriteFile(theirs, "someone else's file");
    const std::string fresh = DocumentPath("fresh.qmr");
    // Three answers for a single Save As: the first name is taken, No refuses to replace it, and
    // the dialog comes up again for the second name.
    prompts.SaveAnswers.push_back(QString::fromStdString(theirs));
    prompts.MessageAnswers.push_back(QMessageBox::No);
    prompts.SaveAnswers.push_back(QString::fromStdString(fresh));
    form->SaveAs1Click();
    EXPECT_EQ(prompts.Messages.back().Text,
              "theirs.qmr already exists.\nDo you want to replace it?");
    EXPECT_EQ(ReadFile(theirs), "someone else's file");
    EXPECT_EQ(Core().CurrentFileName, fresh);
    EXPECT_EQ(form->windowTitle(), "Quillmere 1.0 - fresh.qmr");

    prompts.SaveAnswers.push_back(QString::fromStdString(fresh));
    form->SaveAs1Click();
    // The count is still 1 from the first round, so saving over the document's own file asked
    // nothing.
    EXPECT_EQ(prompts.Messages.size(), 1u) << "its own file is replaced without a question";
    prompts.SaveAnswers.push_back(QString::fromStdString(theirs));
    prompts.MessageAnswers.push_back(QMessageBox::Yes);
    form->SaveAs1Click();
    // The placeholder text was not a document, so a passing check shows that Yes really replaced
    // it.
    EXPECT_EQ(QmrCheck(theirs), 0);
}

TEST_F(Commands, AFailedSaveSaysWhyAndLeavesTheFileAsItWas) {
    AddTopic("Travel");
    // A file that cannot be replaced: nothing can be created beside it.
    const std::string path = "/proc/version";
    const std::string before = ReadFile(path);
    prompts.SaveAnswers.push_back(QString::fromStdString(path));
    // The path exists, so the command first asks whether to replace it; the Ok after this closes
    // the error box.
    prompts.MessageAnswers.push_back(QMessageBox::Yes);
    prompts.MessageAnswers.push_back(QMessageBox::Ok);
    form->BtnSaveClick();
    ASSERT_FALSE(prompts.Messages.empty());
    EXPECT_EQ(prompts.Messages.back().Kind, TMessageKind::Error);
    EXPECT_FALSE(prompts.Messages.back().Text.isEmpty());
    EXPECT_EQ(ReadFile(path), before);
    // A failed save must leave the document marked as modified, or a later close would drop the
    // changes without asking. The title likewise takes no name from the failed path.
    EXPECT_TRUE(Core().DocumentModified);
    EXPECT_EQ(form->windowTitle(), "Quillmere 1.0");
}

TEST_F(Commands, PrintingWithoutAPrinterOffersAPdfFile) {
    // The question comes up just when no default printer is set, so on a machine with one this
    // test has nothing to check.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "a printer is set up here";
    Open(WriteSample("sample.qmr"));
    const std::string pdf = DocumentPath("bread.pdf");
    prompts.MessageAnswers.push_back(QMessageBox::Yes);
    prompts.SaveAnswers.push_back(QString::fromStdString(pdf));
    form->ButtonPrintClick();
    EXPECT_EQ(prompts.Messages.back().Text,
              "No printer is set up. Write the article as a PDF file instead?");
    const std::string written = ReadFile(pdf);
    // PDF files begin with these five characters, which is enough to tell that the article was
    // written in that format.
    EXPECT_EQ(written.substr(0, 5), "%PDF-");
    prompts.MessageAnswers.push_back(QMessageBox::No);
    form->ButtonPrintClick();
    // Still the one dialog from the first run: No ends the command without asking for a file.
    EXPECT_EQ(prompts.SaveDialogs.size(), 1u);
}

}  // namespace
}  // namespace qm::app
