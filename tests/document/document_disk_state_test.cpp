/*
 * Checks how the core tells its own writes from changes made to its file by others, and how a save
 * treats the previous file and a lock held elsewhere. Opening or saving records the file's state
 * in core.DiskState, and OnDisk compares that record with the disk, so a test saves or opens
 * before it asks.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>

#include "document/contents_transfer.h"
#include "document/document_file.h"
#include "document_core_fixture.h"
#include "filesafety/document_lock.h"
#include "filesafety/previous_version.h"

namespace qm::document {
namespace {

using filesafety::CompareWithDisk;
using filesafety::TDiskState;
using testing::DocumentCoreFixture;

class DocumentDiskState : public DocumentCoreFixture {
protected:
    // The base class and the members are complete before this body runs, so the core already has
    // its tables to fill.
    DocumentDiskState() { WriteContents(testing::SampleContents(), core); }

    TDiskState OnDisk() { return CompareWithDisk(core.CurrentFileName, core.DiskState); }
    DocumentContents Saved(const std::filesystem::path& file) { return ReadDocumentContents(file); }

    std::string file = directory.File("notes.qmr").string();
};

TEST_F(DocumentDiskState, OwnSavesAndOpensAreNoOutsideChange) {
    ASSERT_TRUE(core.SaveAs(file, Answers(false)));
    EXPECT_EQ(OnDisk(), TDiskState::Unchanged);
    core.AddTopic("Art");
    ASSERT_TRUE(core.Save(Answers(false)));
    EXPECT_EQ(OnDisk(), TDiskState::Unchanged);
    ASSERT_EQ(core.Open(file), TOpenResult::Opened);
    EXPECT_EQ(OnDisk(), TDiskState::Unchanged);
}

TEST_F(DocumentDiskState, AnotherWriterOrARemovalIsSeen) {
    ASSERT_TRUE(core.SaveAs(file, Answers(false)));
    // Writes past the core, whose remembered state therefore goes stale.
    WriteDocumentContents({}, file);
    EXPECT_EQ(OnDisk(), TDiskState::Changed);

    // Opening takes the replaced file as the new state to compare with, so the removal below is
    // judged on its own.
    ASSERT_EQ(core.Open(file), TOpenResult::Opened);
    std::filesystem::remove(file);
    EXPECT_EQ(OnDisk(), TDiskState::Missing);
    // Saving writes it back.
    ASSERT_TRUE(core.Save(Answers(false)));
    EXPECT_EQ(OnDisk(), TDiskState::Unchanged);
}

TEST_F(DocumentDiskState, ANameWithoutAFileSeesAFileAppear) {
    ASSERT_EQ(core.Open(file), TOpenResult::NoSuchFile);
    // The core remembers that the name had no file, so continued absence is Unchanged. Missing is
    // for a file that was there before.
    EXPECT_EQ(OnDisk(), TDiskState::Unchanged);
    WriteDocumentContents({}, file);
    EXPECT_EQ(OnDisk(), TDiskState::Changed);
}

TEST_F(DocumentDiskState, RefusedFileLeavesWhatWasRemembered) {
    ASSERT_TRUE(core.SaveAs(file, Answers(false)));
    const std::string damaged = directory.File("damaged.qmr").string();
    std::ofstream(damaged) << "not a document";
    ASSERT_EQ(core.Open(damaged), TOpenResult::Refused);
    // Names the first file directly, so the check rests on the remembered state alone.
    EXPECT_EQ(CompareWithDisk(file, core.DiskState), TDiskState::Unchanged);
}

TEST_F(DocumentDiskState, EverySaveKeepsThePreviousFileUnlessTurnedOff) {
    const std::filesystem::path previous = filesafety::PreviousVersionPath(file);
    ASSERT_TRUE(core.SaveAs(file, Answers(false)));
    EXPECT_FALSE(std::filesystem::exists(previous)) << "nothing before the first save";
    const DocumentContents first = Saved(file);

    core.AddTopic("Art");
    ASSERT_TRUE(core.Save(Answers(false)));
    EXPECT_EQ(Saved(previous), first);
    EXPECT_NE(Saved(file), first);

    core.KeepPreviousVersion = false;
    core.AddTopic("Music");
    ASSERT_TRUE(core.Save(Answers(false)));
    // The third save kept nothing, so the previous file still holds the first contents and not
    // those with "Art".
    EXPECT_EQ(Saved(previous), first);
}

TEST_F(DocumentDiskState, SaveWaitsForTheLockAndGivesUpNamingItsHolder) {
    ASSERT_TRUE(core.SaveAs(file, Answers(false)));
    const DocumentContents before = Saved(file);
    // The child reports through "taken" that it holds the lock, and the parent tells it through
    // "done" to finish. Without the first message the save could run before the lock exists.
    std::array<int, 2> taken{};
    std::array<int, 2> done{};
    ASSERT_EQ(::pipe(taken.data()), 0);
    ASSERT_EQ(::pipe(done.data()), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        filesafety::TDocumentLock lock(file, "qmr");
        char signal = 'x';
        const bool ok = ::write(taken[1], &signal, 1) == 1 && ::read(done[0], &signal, 1) == 1;
        ::_exit(ok ? 0 : 1);
    }
    char signal = 0;
    ASSERT_EQ(::read(taken[0], &signal, 1), 1);

    core.LockingProgram = "quillmere";
    core.AddTopic("Art");
    // A save that gives up must leave both the file and the modified flag as they were, so the
    // work can still be saved later.
    EXPECT_THROW(core.Save(Answers(false)), filesafety::EDocumentLocked);
    EXPECT_TRUE(core.DocumentModified);
    EXPECT_EQ(Saved(file), before);

    // Lets the child's read return. Waiting for its exit then ensures the lock is gone before the
    // next save.
    ASSERT_EQ(::write(done[1], &signal, 1), 1);
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(core.Save(Answers(false)));
    EXPECT_NE(Saved(file), before);
    for (const int fd : {taken[0], taken[1], done[0], done[1]})
        ::close(fd);
}

}  // namespace
}  // namespace qm::document
