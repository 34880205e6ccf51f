/*
 * Checks recovery copies from writing to restoring: a writer takes a snapshot of a document core
 * and writes it into a folder, a search lists the copies whose program has ended, and a restore
 * loads one into a core. A crash is imitated by a forked child that writes a copy and leaves
 * through _exit, after which the parent searches the folder. The child's changes to the core stay
 * in its own memory, so only files pass between the two. Every test starts from the sample
 * document already saved to a file.
 */
#include "document/recovery_copy.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "container/corrupt_file.h"
#include "document/article_body.h"
#include "document/contents_transfer.h"
#include "document/document_error.h"
#include "document/document_file.h"
#include "document/standalone_document.h"
#include "document_core_fixture.h"

namespace qm::document {
namespace {

using testing::DocumentCoreFixture;

class RecoveryCopyTest : public DocumentCoreFixture {
protected:
    // The paths declared at the end of the class are initialized before this body runs. EXPECT is
    // used because the ASSERT macros return from the function, which a constructor does not allow.
    RecoveryCopyTest() {
        WriteContents(testing::SampleContents(), core);
        EXPECT_TRUE(core.SaveAs(file, Answers(false)));
        std::filesystem::create_directories(folder);
    }

    // Unsaved work: a new topic, and an article being edited whose title
    // and body are not posted yet.
    void ChangeWithoutSaving() {
        core.AddTopic("Art");
        // Cooking has a single article, Bread, so the edit below lands on that one.
        GoToTopic("Cooking");
        core.TableMain.Edit();
        core.TableMain.FieldByName("Title").SetAsString("Sourdough");
        SetArticleBody(core.TableMain, "{\\rtf1 unsaved body}");
    }

    // The state of the document after ChangeWithoutSaving, as restored.
    void ExpectTheUnsavedWork(TDocumentCore& restored) {
        const DocumentContents contents = ReadContents(restored);
        // The three sample topics and Art, which sorts first. Cooking still has exactly one
        // article, so searching by category finds the edited one.
        ASSERT_EQ(contents.Topics.size(), 4u);
        EXPECT_EQ(contents.Topics[0].Category, "Art");
        const auto bread =
            std::find_if(contents.Articles.begin(), contents.Articles.end(),
                         [](const ArticleValues& a) { return a.Category == "Cooking"; });
        ASSERT_NE(bread, contents.Articles.end());
        EXPECT_EQ(bread->Title, "Sourdough");
        EXPECT_EQ(bread->Item, std::string("{\\rtf1 unsaved body}"));
        EXPECT_EQ(restored.CurrentFileName, file);
        // The file on disk lacks the restored work, so the document has to count as modified.
        EXPECT_TRUE(restored.DocumentModified);
    }

    // A run that writes a copy of the document, with the unsaved work when
    // asked, and ends without a clean exit; then the copies it left.
    std::vector<TRecoveryCopy> CrashAfterACopy(bool withUnsavedWork) {
        const pid_t crashed = ::fork();
        if (crashed == 0) {
            if (withUnsavedWork)
                ChangeWithoutSaving();
            // Built after the fork, so the copy is written by a process that is gone when the
            // parent searches. Leaving through _exit runs no destructors, so neither the writer
            // nor the fixture cleans up in the child.
            TRecoveryWriter writer(folder);
            writer.Write(writer.Take(core));
            ::_exit(0);
        }
        // The search must wait for the child to end, since copies of a running program are not
        // listed. The status shows that the child reached its _exit(0) and did not die earlier.
        int status = 0;
        ::waitpid(crashed, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return FindRecoveryCopies(folder);
    }

    std::string file = directory.File("notes.qmr").string();
    std::filesystem::path folder = directory.File("state");
};

TEST_F(RecoveryCopyTest, CopyOfACrashedRunIsFoundAndRestored) {
    const std::vector<TRecoveryCopy> copies = CrashAfterACopy(true);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].Info.DocumentPath, file);
    EXPECT_TRUE(copies[0].NewerThanDocument);

    TStandaloneDocument next;
    // A marker entry: restoring must neither replace the history of the receiving core nor add the
    // restored path to it.
    next.Core().HistoryList.Assign({"/elsewhere.qmr"});
    RestoreRecoveryCopy(next.Core(), copies[0]);
    ExpectTheUnsavedWork(next.Core());
    EXPECT_EQ(next.Core().HistoryList.Paths(), std::vector<std::string>{"/elsewhere.qmr"});
    // The file is still what the crashed run last saw of it.
    EXPECT_EQ(filesafety::CompareWithDisk(file, next.Core().DiskState),
              filesafety::TDiskState::Unchanged);

    DiscardRecoveryCopy(copies[0]);
    EXPECT_TRUE(FindRecoveryCopies(folder).empty());
}

TEST_F(RecoveryCopyTest, LiveCopyIsNotOfferedAndGoesOnDiscard) {
    ChangeWithoutSaving();
    TRecoveryWriter writer(folder);
    // This process is itself the writer and still running, so the copy exists in the folder but
    // the search leaves it out.
    writer.Write(writer.Take(core));
    ASSERT_TRUE(std::filesystem::exists(writer.CopyPath()));
    EXPECT_TRUE(FindRecoveryCopies(folder).empty()) << "its program still runs";
    // Taking the snapshot left the edit in progress, unposted.
    EXPECT_EQ(core.TableMain.State(), table::TDataSetState::dsEdit);

    writer.Discard();
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(RecoveryCopyTest, SnapshotTakenBeforeADiscardIsNeverWritten) {
    ChangeWithoutSaving();
    TRecoveryWriter writer(folder);
    // Taking and writing are separate steps, so a discard can fall between them. It must also
    // cancel snapshots already taken, or the late write would leave a copy of work that has since
    // been saved.
    TRecoverySnapshot snapshot = writer.Take(core);
    writer.Discard();  // the document was saved meanwhile
    writer.Write(std::move(snapshot));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(RecoveryCopyTest, CopyOlderThanItsDocumentIsSaidToBe) {
    const pid_t crashed = ::fork();
    if (crashed == 0) {
        TRecoveryWriter writer(folder);
        writer.Write(writer.Take(core));
        ::_exit(0);
    }
    ::waitpid(crashed, nullptr, 0);
    // The document was saved after the copy was written.
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    // The document's time was set an hour ahead so that coarse file times cannot make the two
    // equal. An older copy is still listed; only its flag differs.
    const std::vector<TRecoveryCopy> copies = FindRecoveryCopies(folder);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_FALSE(copies[0].NewerThanDocument);
}

TEST_F(RecoveryCopyTest, CopyOfAnEncipheredDocumentIsEnciphered) {
    core.StreamCollection1.Encrypted = true;
    core.StreamCollection1.Key = "secret";
    // Saved again so that the document on disk is enciphered too before the copy is made.
    ASSERT_TRUE(core.Save(Answers(false)));
    const std::vector<TRecoveryCopy> copies = CrashAfterACopy(true);
    ASSERT_EQ(copies.size(), 1u);
    // The search is given no key, so this flag can be read without one.
    EXPECT_TRUE(copies[0].Info.Encrypted);

    TStandaloneDocument next;
    // A missing key raises the same exception as a damaged copy. The failed attempt leaves the
    // core empty, and the same core then accepts the copy with the right key.
    EXPECT_THROW(RestoreRecoveryCopy(next.Core(), copies[0]), EDocumentDamaged);
    EXPECT_TRUE(ReadContents(next.Core()).Topics.empty());
    RestoreRecoveryCopy(next.Core(), copies[0], "secret");
    ExpectTheUnsavedWork(next.Core());
}

TEST_F(RecoveryCopyTest, DamagedCopyIsRefusedAndChangesNothing) {
    // The unsaved work was done in the child, so the core here still holds the saved sample. Half
    // a copy must be refused before anything in it is replaced.
    const std::vector<TRecoveryCopy> copies = CrashAfterACopy(true);
    ASSERT_EQ(copies.size(), 1u);
    std::filesystem::resize_file(copies[0].CopyPath,
                                 std::filesystem::file_size(copies[0].CopyPath) / 2);

    const DocumentContents before = ReadContents(core);
    // Set to false explicitly, so that a failed restore that marked the document as modified would
    // show in the last check.
    core.DocumentModified = false;
    EXPECT_THROW(RestoreRecoveryCopy(core, copies[0]), EDocumentDamaged);
    EXPECT_EQ(ReadContents(core), before);
    EXPECT_EQ(core.CurrentFileName, file);
    EXPECT_FALSE(core.DocumentModified);
}

}  // namespace
}  // namespace qm::document
