/*
 * Covers the move dialog, the about box and file work that runs on a thread of its own. The move
 * command returns after its dialog has closed, so tests install a handler with WhenShown first and
 * check the tables afterwards. The about box is not modal and is examined directly while it is
 * open. The file work tests call RunFileWork, which returns when the work has ended, and use the
 * manager's signals to look at the form in between.
 */
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <future>

#include "app/about_box.h"
#include "app/document_manager.h"
#include "app/document_tree_model.h"
#include "app/document_tree_view.h"
#include "app/move_dialog.h"
#include "main_form_fixture.h"

namespace qm::app {
namespace {

using testing::MainFormFixture;
using testing::WriteFile;

class MoveDialog : public MainFormFixture {
protected:
    void SetUp() override {
        Start();
        OpenDocument(WriteSample("sample.qmr"));
    }

    // Runs `act` on the move dialog once it shows.
    void WhenShown(std::function<void(TFormDest&)> act) {
        QObject::connect(form.get(), &TMainForm::moveDialogShown, form.get(),
                         [act](TFormDest* dialog) {
                             // The signal is answered through a zero timer so that `act` runs from
                             // the event loop after the signal's handlers have returned. The
                             // dialog is the timer's context, so nothing runs if it is destroyed
                             // first.
                             QTimer::singleShot(0, dialog, [act, dialog] { act(*dialog); });
                         });
    }

    // Expects exactly one entry with this name, then makes it the current item, which is what OK
    // looks at.
    static void Choose(TFormDest& dialog, const QString& topic) {
        const QList<QListWidgetItem*> found = dialog.DBListBox1->findItems(topic, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        dialog.DBListBox1->setCurrentItem(found[0]);
    }
};

TEST_F(MoveDialog, MovesTheArticleToTheChosenTopic) {
    QStringList listed;
    WhenShown([&](TFormDest& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Select Destination...");
        EXPECT_EQ(dialog.DBListBox1->geometry(), QRect(16, 16, 169, 273));
        EXPECT_EQ(dialog.Button1->text(), "&OK");
        EXPECT_EQ(dialog.Button2->text(), "&Cancel");
        for (int row = 0; row < dialog.DBListBox1->count(); ++row)
            listed.append(dialog.DBListBox1->item(row)->text());
        // OK with nothing chosen says so, and the dialog stays.
        prompts.MessageAnswers.push_back(QMessageBox::Ok);
        dialog.Button1->click();
        EXPECT_TRUE(dialog.isVisible());
        Choose(dialog, "Travel");
        // Answers the message that names the chosen topic, shown after OK with a valid choice.
        prompts.MessageAnswers.push_back(QMessageBox::Ok);
        dialog.Button1->click();
    });
    // Cleared so that the flag found set below can come from the move alone.
    Core().DocumentModified = false;
    form->MoveArticleTo1Click();
    EXPECT_EQ(listed, (QStringList{"Cooking", "Travel"})) << "names equal but for case once";
    ASSERT_EQ(prompts.Messages.size(), 2u);
    EXPECT_EQ(prompts.Messages[0].Text, "You must select a destination category!");
    EXPECT_EQ(prompts.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(prompts.Messages[1].Text, "Travel");
    EXPECT_EQ(prompts.Messages[1].Kind, TMessageKind::Plain);
    EXPECT_TRUE(Core().DocumentModified);
    EXPECT_TRUE(Core().TableMain.IsEmpty()) << "Bread left Cooking";
    Core().TableIndex.Next();
    // Bread stands last although it would be first by name: the moved article goes behind those
    // already in the topic.
    EXPECT_EQ(Column(Core().TableMain, "Title"),
              (std::vector<std::string>{"Deserts", "Islands", "Islands", "Bread"}));
}

TEST_F(MoveDialog, ListsInTheTopicFontAtItsStoredSize) {
    // Written after SetUp has started the form, so the font found in the dialog shows that the
    // settings are read when the command runs and not just at startup. The file has no entry for
    // italics, and the font is then expected without them.
    WriteFile(SettingsFile(),
              "[Software\\Tamberlow\\Quillmere\\Options]\n"
              "\"CatFont\"=\"Courier New\"\n\"CatSize\"=\"12\"\n"
              "\"CatBold\"=\"1\"\n\"CatStrike\"=\"1\"\n");
    QFont listFont;
    WhenShown([&](TFormDest& dialog) {
        // Copied out because the checks run after the dialog has closed.
        listFont = dialog.DBListBox1->font();
        dialog.Button2->click();
    });
    form->MoveArticleTo1Click();
    EXPECT_EQ(listFont.family(), "Courier New");
    EXPECT_EQ(listFont.pointSize(), 12);
    EXPECT_TRUE(listFont.bold());
    EXPECT_TRUE(listFont.strikeOut());
    EXPECT_FALSE(listFont.italic());
    EXPECT_EQ(Core().TableMain.FieldByName("Category").AsString(), "Cooking")
        << "Cancel moves nothing";
}

TEST_F(MoveDialog, WithoutACurrentArticleItOnlySaysSo) {
    bool shown = false;
    WhenShown([&](TFormDest& dialog) {
        shown = true;
        // Closes the dialog if it does appear, so that a failure shows in `shown` and does not
        // leave the test waiting.
        dialog.reject();
    });
    prompts.InputAnswers.push_back(QStringLiteral("Aardvarks"));
    // The new topic becomes the current one and has no articles, which gives the empty table the
    // test needs.
    form->ButtonNewCatClick();
    ASSERT_TRUE(Core().TableMain.IsEmpty());
    prompts.MessageAnswers.push_back(QMessageBox::Ok);
    form->MoveArticleTo1Click();
    EXPECT_FALSE(shown);
    EXPECT_EQ(prompts.Messages.back().Text, "There is no article to move.");
    EXPECT_TRUE(Core().TableMain.IsEmpty()) << "no empty article was made";
}

class AboutBox : public MainFormFixture {};

TEST_F(AboutBox, OneBoxBesideTheWindowWithLinksToTheMaker) {
    Start();
    form->ButtonAboutClick();
    TAboutBox* box = form->AboutBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isModal());
    // Checked besides isModal, since the main window has to stay usable while the box is open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(box->windowTitle(), "About Quillmere 1.0...");
    EXPECT_EQ(box->size(), QSize(298, 311));
    EXPECT_EQ(box->ProductName->text(), "Quillmere 1.0");
    EXPECT_EQ(box->Version->text(), "February 2001");
    EXPECT_EQ(box->Comments->text().count('\n'), 6) << "seven lines";
    EXPECT_TRUE(box->OKButton->isDefault());
    form->About1->trigger();
    EXPECT_EQ(form->AboutBox(), box) << "a second command shows the same box";

    QTest::mouseClick(box->MakerLink, Qt::LeftButton);
    QTest::mouseClick(box->MailLink, Qt::LeftButton);
    ASSERT_EQ(prompts.OpenedUrls.size(), 2u);
    EXPECT_EQ(prompts.OpenedUrls[0].scheme(), "https");
    EXPECT_EQ(prompts.OpenedUrls[1].toString(),
              "mailto:quillmere@example.org?SUBJECT=Quillmere 1.0");

    QSignalSpy destroyed(box, &QObject::destroyed);
    box->OKButton->click();
    // The box is deleted through a deferred event, and no event loop is running here to deliver
    // it. Sending it by hand lets the test see the box destroyed and the form's pointer become
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(destroyed.count(), 1);
    EXPECT_EQ(form->AboutBox(), nullptr);
    form->ButtonAboutClick();
    EXPECT_NE(form->AboutBox(), nullptr) << "closed, it is built anew";
}

class FileWork : public MainFormFixture {
protected:
    void SetUp() override { Start(); }
};

TEST_F(FileWork, RunsAwayFromTheWindowWhichKeepsDrawingAndTakesNoInput) {
    TDocumentManager& manager = form->Manager();
    // Shortens the wait before the progress dialog appears, to keep the test quick.
    manager.ProgressDelay = std::chrono::milliseconds(50);
    // Holds the work back until the progress dialog has been seen. The work waits on its future,
    // so it cannot end before the handler below has run.
    std::promise<void> release;
    const std::thread::id windowThread = std::this_thread::get_id();
    std::thread::id workThread;
    QString progressLabel;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    QObject::connect(&manager, &TDocumentManager::progressShown, [&](QProgressDialog* dialog) {
        progressLabel = dialog->labelText();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(manager.Busy());
        EXPECT_TRUE(form->TreeView->Model().Outline().Frozen()) << "the tree leaves the tables be";
        // Clicks and the close box reach nothing meanwhile.
        QTest::mouseClick(form->ToolButtons[4], Qt::LeftButton);  // "Add a new topic..."
        EXPECT_FALSE(form->close());
        // The release comes from a timer on the window's thread. If that thread stopped handling
        // events during the work, the timer would not fire and the work would not end.
        QTimer::singleShot(20, [&] { release.set_value(); });
    });
    manager.RunFileWork(document::TFileWork::Writing, "/docs/notes.qmr", [&] {
        workThread = std::this_thread::get_id();
        release.get_future().wait();
    });
    // The variables filled on the other thread can be read here because RunFileWork has returned,
    // and with it the work is over.
    EXPECT_TRUE(workThread != windowThread);
    EXPECT_EQ(progressLabel, "Saving notes.qmr\u2026");
    EXPECT_GT(ticks, 0) << "timers ran while the work went on";
    // The click on "Add a new topic..." above opened no input box, so it was swallowed and not
    // saved up for later.
    EXPECT_TRUE(prompts.Inputs.empty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(manager.Busy());
    EXPECT_FALSE(form->TreeView->Model().Outline().Frozen());
}

TEST_F(FileWork, PassesOnWhatTheWorkRaised) {
    TDocumentManager& manager = form->Manager();
    bool progress = false;
    QObject::connect(&manager, &TDocumentManager::progressShown, [&] { progress = true; });
    // The exception is thrown on the worker thread and has to arrive at the caller with its own
    // type.
    EXPECT_THROW(manager.RunFileWork(document::TFileWork::Reading, "x.qmr",
                                     [] { throw std::runtime_error("disk gone"); }),
                 std::runtime_error);
    EXPECT_FALSE(progress) << "quick work shows no progress dialog";
}

TEST_F(FileWork, OpenAndSaveGoThroughIt) {
    int runs = 0;
    QObject::connect(&form->Manager(), &TDocumentManager::fileWorkStarted, [&] { ++runs; });
    prompts.OpenAnswers.push_back(QString::fromStdString(WriteSample("sample.qmr")));
    form->ButtonOpenClick();
    form->BtnSaveClick();
    // Opening counts twice and saving once, 2 + 1 = 3. A step that went past RunFileWork would
    // lower the count.
    EXPECT_EQ(runs, 3) << "reading and checking the file, loading the tables, saving";
    EXPECT_TRUE(prompts.Messages.empty());
}

}  // namespace
}  // namespace qm::app
