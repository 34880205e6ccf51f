/*
 * Checks that editing commands respect the lock on a document. One test holds the lock itself and
 * expects the command to give up; the other starts several processes on one file and then looks
 * for the work of each.
 */
#include "filesafety/document_lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qmr_fixture.h"

namespace qm::cli {
namespace {

using ::testing::HasSubstr;
using testing::Qmr;
using testing::Result;

TEST_F(Qmr, EditingCommandKeptWaitingNamesTheHolderAndChangesNothing) {
    const std::string before = ReadFile("doc.qmr");
    // The name given here and this process's id are what the command's error message must report.
    const filesafety::TDocumentLock held(Path("doc.qmr"), "quillmere");

    const Result result = Run({"edit-article", Path("doc.qmr"), "1", "--title", "Changed"});

    EXPECT_EQ(result.code, 2);
    EXPECT_THAT(result.err, HasSubstr("quillmere (process " + std::to_string(::getpid())));
    EXPECT_EQ(ReadFile("doc.qmr"), before);
}

// Each process adds an article at the same moment; without the lock one
// command's save replaces a file another has already read, and its article
// is lost.
TEST_F(Qmr, ConcurrentEditingCommandsKeepEveryChange) {
    constexpr int kWriters = 4;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child has to end inside this block with _exit. Returning would run the rest of the
        // test and the fixture's cleanup a second time, in a folder the other processes still use.
        if (child == 0) {
            const Result result = Run({"add-article", Path("doc.qmr"), "--topic", "News", "--title",
                                       "Writer " + std::to_string(writer)});
            ::_exit(result.code);
        }
        children.push_back(child);
    }
    // All writers must have finished before the document is listed, and each must have exited
    // normally with code 0.
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const Result listed = Run({"list", Path("doc.qmr"), "--topic", "News"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    for (int writer = 0; writer < kWriters; ++writer)
        EXPECT_THAT(listed.out, HasSubstr("Writer " + std::to_string(writer)));
    EXPECT_EQ(Run({"check", Path("doc.qmr")}).code, 0);
}

}  // namespace
}  // namespace qm::cli
