/*
 * Checks that unsaved work is copied to a recovery folder, offered back at the start after a
 * crash, and dropped once it is saved or discarded. Most tests play the crash by destroying the
 * window without closing it; the next Start uses the same folder, finds the copy and asks. Others
 * block the folder, keep typing while a copy is due, or kill a real process. SaveRecoveryCopy may
 * return before the file is written, so WaitForRecoveryCopy comes before any count of the copies.
 */
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>

#include "app/db_rich_edit.h"
#include "document/recovery_copy.h"
#include "main_form_fixture.h"

namespace qm::app::testing {
namespace {

// The copies on disk, held by a running program or left behind.
std::size_t CopiesIn(const std::filesystem::path& folder) {
    // A folder that cannot be opened sets the error code and yields no entries, so the count is 0
    // and nothing is thrown. Names with a leading dot are left out: "a.qmr" adds 1, ".a.qmr" adds
    // 0.
    std::size_t copies = 0;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        copies += entry.path().extension() == ".qmr" &&
                  !entry.path().filename().string().starts_with(".");
    return copies;
}

class CrashRecovery : public MainFormFixture {
protected:
    void SetUp() override {
        path = WriteSample("notes.qmr");
        Start({path});
    }

    // Unsaved work, with its recovery copy written.
    void ChangeAndKeepACopy() {
        prompts.InputAnswers.push_back(QStringLiteral("Unsaved topic"));
        form->ButtonNewCatClick();
        // Asks for the copy directly, so the test does not depend on when the timer would fire.
        form->SaveRecoveryCopy();
        form->WaitForRecoveryCopy();
        // Counts the whole folder, so a caller must have no earlier copy left when it comes here.
        ASSERT_EQ(Copies(), 1u);
    }

    // The program ends without closing its window, as a crash ends it: the
    // window's closing code never runs.
    void Crash() { form.reset(); }

    std::size_t Copies() const { return CopiesIn(RecoveryFolder()); }

    std::string path;
    // Answers are positions in this list: 0 restores, 1 discards and 2 puts the decision off.
    static inline const QStringList kChoices = {
        QStringLiteral("Restore"), QStringLiteral("Discard"), QStringLiteral("Decide Later")};
};

TEST_F(CrashRecovery, RestoreBringsBackTheUnsavedWork) {
    ChangeAndKeepACopy();
    Crash();
    // Queued before Start, because the question comes up while the window is starting.
    prompts.ChoiceAnswers.push_back(0);
    Start({path});
    ASSERT_EQ(prompts.Choices, std::vector<QStringList>{kChoices});
    EXPECT_EQ(prompts.Messages.back().Text,
              QStringLiteral("Quillmere ended without saving changes to notes.qmr. Restore them?"));
    EXPECT_EQ(Core().TableIndex.RecordCount(), 4);
    EXPECT_TRUE(Core().DocumentModified);
    // Restored work belongs to the original document and not to the copy's file, so the save below
    // writes to path.
    EXPECT_EQ(Core().CurrentFileName, path);
    // The restored work is kept by this run's copy until it is saved.
    EXPECT_EQ(Copies(), 1u);
    form->BtnSaveClick();
    EXPECT_EQ(Copies(), 0u);
    EXPECT_EQ(document::ReadDocumentContents(path).Topics.size(), 4u);
}

TEST_F(CrashRecovery, DiscardDropsTheCopyAndLaterKeepsIt) {
    ChangeAndKeepACopy();
    Crash();
    prompts.ChoiceAnswers.push_back(2);
    Start({path});
    EXPECT_EQ(Core().TableIndex.RecordCount(), 3);
    EXPECT_EQ(Copies(), 1u);
    // Ends the run that put the decision off. Its copy must outlive it for the next start to ask
    // again, which makes 2 questions in all.
    form.reset();
    prompts.ChoiceAnswers.push_back(1);
    Start({path});
    EXPECT_EQ(prompts.Choices.size(), 2u);
    EXPECT_EQ(Core().TableIndex.RecordCount(), 3);
    EXPECT_EQ(Copies(), 0u);
}

TEST_F(CrashRecovery, CleanExitAndSaveLeaveNoCopy) {
    ChangeAndKeepACopy();
    form->BtnSaveClick();
    EXPECT_EQ(Copies(), 0u);
    ChangeAndKeepACopy();
    // No declines to save at closing. The changes are given up on purpose, so their copy has to go
    // too.
    prompts.MessageAnswers.push_back(QMessageBox::No);
    form->close();
    EXPECT_EQ(Copies(), 0u);
}

TEST_F(CrashRecovery, NothingIsCopiedWithoutUnsavedChanges) {
    form->SaveRecoveryCopy();
    form->WaitForRecoveryCopy();
    EXPECT_EQ(Copies(), 0u);
}

// A folder where the copies cannot be written: the copy's folder is a file.
class UnwritableRecoveryFolder : public CrashRecovery {
protected:
    void Block() {
        // The folder is moved and not deleted, so that Unblock can bring it back. A plain file in
        // its place makes every write beneath that path fail, whatever rights the test runs with,
        // which removing write permission would not do for root.
        std::filesystem::rename(RecoveryFolder(), StateHome() / "away");
        WriteFile(RecoveryFolder(), "not a folder");
    }
    void Unblock() {
        // The file has to go first, since a folder cannot be renamed onto a plain file.
        std::filesystem::remove(RecoveryFolder());
        std::filesystem::rename(StateHome() / "away", RecoveryFolder());
    }
    // What one tick of the recovery timer does, its outcome heard by the
    // window.
    void Tick() {
        form->SaveRecoveryCopy();
        form->WaitForRecoveryCopy();
        Settle();
    }
};

TEST_F(UnwritableRecoveryFolder, FailureIsToldOnceAndTheCopyRetriedAtTheNextTick) {
    prompts.InputAnswers.push_back(QStringLiteral("Unsaved topic"));
    form->ButtonNewCatClick();
    Block();
    Tick();
    QMessageBox* note = form->RecoveryFailureNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_FALSE(note->isModal()) << "typing goes on";
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Could not write the recovery copy: ")))
        << note->text().toStdString();
    // Longer than the fixed opening, so a reason must follow it.
    EXPECT_GT(note->text().size(), QStringLiteral("Could not write the recovery copy: ").size());
    note->close();
    Settle();
    // Once closed, the note is gone from the window, so from here on the test asks the window for
    // it again and leaves the old pointer alone.
    EXPECT_EQ(form->RecoveryFailureNote(), nullptr);

    Tick();
    EXPECT_EQ(form->RecoveryFailureNote(), nullptr) << "told once";
    EXPECT_TRUE(prompts.Messages.empty()) << "never a modal box";

    Unblock();
    Tick();
    EXPECT_EQ(Copies(), 1u) << "retried";
    EXPECT_EQ(form->RecoveryFailureNote(), nullptr);

    // A failure after a good copy is news again.
    form->BtnSaveClick();
    // The save left nothing unsaved, and without unsaved changes no copy is made, so a new topic
    // is needed for the next tick to fail.
    prompts.InputAnswers.push_back(QStringLiteral("Another topic"));
    form->ButtonNewCatClick();
    Block();
    Tick();
    ASSERT_NE(form->RecoveryFailureNote(), nullptr);
    form->RecoveryFailureNote()->close();
    Unblock();
}

// The copy that falls due while the user types waits for a pause.
class RecoveryAtAPause : public CrashRecovery {
protected:
    // Replaces the base SetUp and opens no window, because the timings have to be in the
    // environment before the window is built. The timer is started here since reading or
    // restarting a QElapsedTimer that never ran is undefined.
    void SetUp() override {
        path = WriteSample("notes.qmr");
        lastKey.start();
    }

    void StartTyping(std::chrono::milliseconds longestWait) {
        TProgramEnvironment environment = Environment({"quillmere", path});
        // At 50 ms a copy falls due almost at once, so what holds it back in these tests is the
        // typing and not the interval.
        environment.RecoveryInterval = std::chrono::milliseconds(50);
        environment.RecoveryPause = kPause;
        environment.RecoveryLongestWait = longestWait;
        form = std::make_unique<TMainForm>(std::move(environment));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->RichEdit->setFocus();
        // The change is made mid-typing.
        TypeAKey();
        prompts.InputAnswers.push_back(QStringLiteral("Unsaved topic"));
        form->ButtonNewCatClick();
    }

    // A key, then a short wait, as a typist goes.
    void TypeAKey() {
        TypeText(form->RichEdit, QStringLiteral("a"));
        lastKey.restart();
        // The wait runs the event loop, so the window's timers can fire between keys. At 100 ms it
        // is a tenth of kPause, so the gap between two keys does not count as a pause.
        QTest::qWait(100);
    }

    // Whether a copy is on disk, the one being written finished first.
    bool CopyWritten() {
        form->WaitForRecoveryCopy();
        return Copies() == 1;
    }

    static constexpr std::chrono::milliseconds kPause{1000};
    QElapsedTimer lastKey;
};

TEST_F(RecoveryAtAPause, TypingDefersTheCopyUntilItStops) {
    // Thirty seconds is far beyond the 3 seconds typed below, so only a pause can release the copy
    // here.
    StartTyping(std::chrono::seconds(30));
    QElapsedTimer typing;
    typing.start();
    // Three times the pause, 3000 ms: with a key about every 100 ms, the interval of 50 ms runs
    // out many times without a copy being allowed.
    while (typing.elapsed() < 3 * kPause.count()) {
        TypeAKey();
        ASSERT_FALSE(CopyWritten()) << "taken after " << typing.elapsed() << " ms of typing";
    }
    EXPECT_TRUE(form->RecoveryCopyWaiting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return CopyWritten(); }, 10000)) << "never taken";
    // The copy appeared at least 1000 ms after the last key, so it did wait for the full pause.
    EXPECT_GE(lastKey.elapsed(), kPause.count());
    EXPECT_FALSE(form->RecoveryCopyWaiting());
}

TEST_F(RecoveryAtAPause, TypingThatNeverPausesGetsTheCopyAfterTheLongestWait) {
    constexpr std::chrono::milliseconds kLongestWait{2000};
    StartTyping(kLongestWait);
    QElapsedTimer typing;
    typing.start();
    // Ends with the first copy; the 10 seconds only stop the loop if none ever comes.
    while (!CopyWritten() && typing.elapsed() < 10000)
        TypeAKey();
    ASSERT_TRUE(CopyWritten()) << "put off for ever";
    EXPECT_GE(typing.elapsed(), kLongestWait.count());
    // Less than a full pause has passed since the last key, so the longest wait released the copy
    // and not a stop in the typing.
    EXPECT_LT(lastKey.elapsed(), kPause.count()) << "taken while the typing went on";
}

// The real program, killed while it holds unsaved work; the next start
// offers that work back.
class ProgramKilled : public MainFormFixture {};

TEST_F(ProgramKilled, NextStartOffersTheUnsavedWorkBack) {
    const std::string path = WriteSample("notes.qmr");
    // Starts from the system's variables because setProcessEnvironment replaces the whole set. The
    // offscreen platform lets the window run without a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The driver writes to this fixture's own recovery folder, which is how Start below finds its
    // copy. Its settings and data go to a separate scratch folder.
    program.start(QStringLiteral(QM_RECOVERY_CRASH_DRIVER),
                  {QString::fromStdString(path), QString::fromStdString(RecoveryFolder().string()),
                   QString::fromStdString(directory.File("driver").string())});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return CopiesIn(RecoveryFolder()) == 1; }, 60000))
        << "no recovery copy from the running program";
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished());
    // Tells the kill apart from a driver that ended by itself, for example with its usage message
    // and exit code 2.
    ASSERT_EQ(program.exitStatus(), QProcess::CrashExit);
    // The file still has its 3 topics, so the fourth one found below can only come from the
    // recovery copy.
    EXPECT_EQ(document::ReadDocumentContents(path).Topics.size(), 3u) << "never saved";

    prompts.ChoiceAnswers.push_back(0);
    // Started without a document: the offer must come from the copy alone, which also has to know
    // the path that it belongs to.
    Start();
    ASSERT_EQ(prompts.Choices.size(), 1u) << "restore offered";
    EXPECT_EQ(prompts.Choices[0][0], QStringLiteral("Restore"));
    EXPECT_EQ(Core().CurrentFileName, path);
    EXPECT_TRUE(Core().DocumentModified);
    const std::vector<std::string> topics = Column(Core().TableIndex, "Category");
    EXPECT_EQ(topics.size(), 4u);
    EXPECT_NE(std::find(topics.begin(), topics.end(), "Unsaved topic"), topics.end());
}

}  // namespace
}  // namespace qm::app::testing
