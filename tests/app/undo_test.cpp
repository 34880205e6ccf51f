/*
 * Drives the main form through its own handlers and checks that commands which change the document
 * can be undone and redone. Documents are compared as exported JSON, so a stray change outside the
 * record at hand shows up too. The parameterised test runs one command per case from the same
 * start, the sample opened with the Travel topic current. Two further tests cover Ctrl+Z in the
 * editor and the clearing of the history. Answers to prompts are queued, and must be in place
 * before the step that asks.
 */
#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "app/db_rich_edit.h"
#include "app/document_tree_view.h"
#include "app/move_dialog.h"
#include "document/command_history.h"
#include "document/contents_transfer.h"
#include "document/document_schema.h"
#include "exchange/json_exchange.h"
#include "main_form_fixture.h"

namespace qm::app::testing {
namespace {

class UndoTest : public MainFormFixture {
protected:
    void SetUp() override {
        Start({WriteSample("sample.qmr")});
        GoTo(Core().TableIndex, document::kFieldCategory.data(), "Travel");
        Settle();
    }

    // The document as `qmr export --format json` writes it.
    std::string Exported() { return exchange::ExportJson(document::ReadContents(Core())); }

    // Ctrl+Z as the user presses it, with the tree focused.
    void PressUndo(QWidget* focused = nullptr) {
        // With no widget given the tree gets the key, so the form's shortcut handles it and not a
        // text editor's.
        focused = focused ? focused : form->TreeView;
        // Shortcuts reach only the active window.
        form->activateWindow();
        // A failed ASSERT here leaves only this helper; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
        Settle();
    }
};

struct DestructiveCommand {
    // Becomes the suffix of the test's name, so it must be unique among the cases and hold no
    // spaces.
    const char* Name;
    // The words the menu shows after "Undo " and "Redo ".
    const char* MenuName;
    // Carries out the command, queueing beforehand the answers its prompts will take.
    std::function<void(UndoTest&, TMainForm&, TScriptedPrompts&)> Run;
};

class EachDestructiveCommand : public UndoTest,
                               public ::testing::WithParamInterface<DestructiveCommand> {};

TEST_P(EachDestructiveCommand, UndoRestoresTheDocumentAndRedoDoesItAgain) {
    Core().DocumentModified = false;
    const std::string before = Exported();
    GetParam().Run(*this, *form, prompts);
    Settle();
    const std::string after = Exported();
    // Without a real change, an undo or redo that did nothing would pass the comparisons below.
    ASSERT_NE(after, before);
    EXPECT_EQ(form->Undo1->text().toStdString(), std::string("Undo ") + GetParam().MenuName);
    EXPECT_FALSE(form->Redo1->isEnabled());

    // Cleared again after the command, so that the flag checked below can have been set only by
    // the undo.
    Core().DocumentModified = false;
    PressUndo();
    EXPECT_EQ(Exported(), before);
    EXPECT_TRUE(Core().DocumentModified);
    // One undo must empty the history: the command counts as a single step and opening the sample
    // adds none.
    EXPECT_FALSE(form->Undo1->isEnabled());
    EXPECT_EQ(form->Redo1->text().toStdString(), std::string("Redo ") + GetParam().MenuName);

    form->Redo1->trigger();
    Settle();
    EXPECT_EQ(Exported(), after);
    EXPECT_TRUE(form->Undo1->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EachDestructiveCommand,
    ::testing::Values(DestructiveCommand{"AddTopic", "Add Topic",
                                         [](UndoTest&, TMainForm& form, TScriptedPrompts& prompts) {
                                             prompts.InputAnswers.push_back(QStringLiteral("Art"));
                                             form.ButtonNewCatClick();
                                         }},
                      DestructiveCommand{"DeleteTopic", "Delete Topic",
                                         [](UndoTest&, TMainForm& form, TScriptedPrompts& prompts) {
                                             prompts.MessageAnswers.push_back(QMessageBox::Yes);
                                             form.DeleteTopic1Click();
                                         }},
                      DestructiveCommand{"DeleteArticle", "Delete Article",
                                         [](UndoTest&, TMainForm& form, TScriptedPrompts& prompts) {
                                             prompts.MessageAnswers.push_back(QMessageBox::Yes);
                                             form.Delete1Click();
                                         }},
                      DestructiveCommand{
                          "MoveArticle", "Move Article",
                          [](UndoTest&, TMainForm& form, TScriptedPrompts& prompts) {
                              // Connected before MoveArticleTo1Click, since a signal emitted
                              // during that call would otherwise be missed.
                              QObject::connect(
                                  &form, &TMainForm::moveDialogShown, &form,
                                  [&](TFormDest* dialog) {
                                      // The zero timer puts the clicks off until the event loop
                                      // runs again, after the code that announced the dialog has
                                      // returned. With the dialog as context, the call is dropped
                                      // if the dialog is destroyed first.
                                      QTimer::singleShot(0, dialog, [dialog, &prompts] {
                                          const auto found = dialog->DBListBox1->findItems(
                                              "Cooking", Qt::MatchExactly);
                                          ASSERT_EQ(found.size(), 1);
                                          dialog->DBListBox1->setCurrentItem(found[0]);
                                          prompts.MessageAnswers.push_back(QMessageBox::Ok);
                                          dialog->Button1->click();
                                      });
                                  });
                              form.MoveArticleTo1Click();
                          }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UndoTest, TheEditorKeepsItsOwnUndo) {
    prompts.MessageAnswers.push_back(QMessageBox::Yes);
    form->Delete1Click();
    ASSERT_TRUE(form->History().CanUndo());
    const std::string afterDelete = Exported();
    // The deletion is still waiting in the form's history, so if this key press reached that
    // history the article would come back.
    PressUndo(form->RichEdit);
    EXPECT_TRUE(form->History().CanUndo());
    EXPECT_EQ(Exported(), afterDelete);
}

TEST_F(UndoTest, NewCloseAndOpenClearTheHistory) {
    const std::string path = DocumentPath("sample.qmr");
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"New", [&] { form->Database1Click(); }},
        {"Close", [&] { form->ButtonCloseClick(); }},
        {"Open", [&] { OpenDocument(path); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        // Opening the sample again must not meet unsaved changes, which could raise a prompt that
        // has no answer queued.
        Core().DocumentModified = false;
        OpenDocument(path);
        GoTo(Core().TableIndex, document::kFieldCategory.data(), "Travel");
        prompts.MessageAnswers.push_back(QMessageBox::Yes);
        form->Delete1Click();
        // Shows that there is a history to clear; otherwise the checks after the command would
        // prove nothing.
        ASSERT_TRUE(form->Undo1->isEnabled());
        // "Save changes?" No.
        prompts.MessageAnswers.push_back(QMessageBox::No);
        command();
        Settle();
        EXPECT_FALSE(form->History().CanUndo());
        EXPECT_FALSE(form->Undo1->isEnabled());
    }
}

}  // namespace
}  // namespace qm::app::testing
