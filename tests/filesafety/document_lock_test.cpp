/*
 * Checks, with real child processes, that a document's lock excludes other holders, names the
 * current one and ends with its process. Spawn forks a child that runs a piece of work, and Wait
 * turns its end into a number the test can compare. Where timing matters, pipes tell each process
 * when the other has reached a certain point. Each test works on a document path in a temporary
 * directory of its own.
 */
#include "filesafety/document_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>

#include "container/file_io.h"
#include "document/document_test_support.h"

namespace qm::filesafety {
namespace {

using namespace std::chrono_literals;

std::string HostName() {
    // Zero-filled and passed with one byte less than its size, so the name is terminated even if
    // gethostname cuts it short.
    std::array<char, 256> name{};
    ::gethostname(name.data(), name.size() - 1);
    return name.data();
}

// A child process running `work`; its exit status is 0 when the work
// returned normally.
pid_t Spawn(const std::function<void()>& work) {
    const pid_t child = ::fork();
    // The child must not return into the test body, or it would run the rest of the test a second
    // time. It leaves through _exit, which skips exit handlers and does not flush output buffers
    // copied from the parent.
    if (child == 0) {
        try {
            work();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    return child;
}

int Wait(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status and gives -1, which differs from both 0 and the
    // 1 of a thrown exception.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DocumentLockTest : public ::testing::Test {
protected:
    document::testing::TempDirectory directory;
    // Initialised from directory, so it must be declared after it.
    std::filesystem::path document = directory.File("notes.qmr");
};

TEST_F(DocumentLockTest, LockFileLivesBesideTheDocumentWhileHeld) {
    const std::filesystem::path lockFile = directory.File(".notes.qmr.lock");
    {
        TDocumentLock lock(document, "test");
        EXPECT_EQ(lock.LockFile(), lockFile);
        EXPECT_TRUE(std::filesystem::exists(lockFile));
    }
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

TEST_F(DocumentLockTest, SecondHolderWaitsThenLearnsWhoHoldsIt) {
    // Two pipes, one for each direction: the child writes to taken once it holds the lock, then
    // keeps it until a byte arrives on done.
    std::array<int, 2> taken{};
    std::array<int, 2> done{};
    ASSERT_EQ(::pipe(taken.data()), 0);
    ASSERT_EQ(::pipe(done.data()), 0);
    const pid_t holder = Spawn([&] {
        TDocumentLock lock(document, "qmr");
        char signal = 'x';
        if (::write(taken[1], &signal, 1) != 1 || ::read(done[0], &signal, 1) != 1)
            throw std::runtime_error("pipe");
    });
    char signal = 0;
    // Blocks until the child has the lock; without this the parent could get there first and the
    // refusal would never happen.
    ASSERT_EQ(::read(taken[0], &signal, 1), 1);

    const auto start = std::chrono::steady_clock::now();
    try {
        TDocumentLock lock(document, "test", 300ms);
        // Does not end the test, as FAIL would, because the child still has to be released and
        // waited for below.
        ADD_FAILURE() << "two holders at once";
    } catch (const EDocumentLocked& error) {
        EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
        EXPECT_EQ(error.Holder().Process, holder);
        EXPECT_EQ(error.Holder().Program, "qmr");
        EXPECT_EQ(error.Holder().Host, HostName());
        EXPECT_EQ(std::string(error.what()), "The document is in use by qmr (process " +
                                                 std::to_string(holder) + " on " + HostName() +
                                                 ").");
    }

    // Once the holder lets go, a waiter gets it.
    ASSERT_EQ(::write(done[1], &signal, 1), 1);
    // The child may not have let go yet when its byte is sent, so this attempt is given up to 5
    // seconds.
    EXPECT_NO_THROW(TDocumentLock(document, "test", 5s));
    EXPECT_EQ(Wait(holder), 0);
    for (const int fd : {taken[0], taken[1], done[0], done[1]})
        ::close(fd);
}

TEST_F(DocumentLockTest, HolderThatDiedLeavesNoLockBehind) {
    const pid_t crashed = Spawn([&] {
        // Ends without letting go: the lock file stays, the lock does not.
        new TDocumentLock(document, "qmr");
        ::_exit(0);
    });
    EXPECT_EQ(Wait(crashed), 0);
    EXPECT_TRUE(std::filesystem::exists(LockFilePath(document)));
    // A wait of 0 ms leaves no time for anything to be cleaned up: the leftover file alone must
    // not count as a held lock.
    EXPECT_NO_THROW(TDocumentLock(document, "test", 0ms));
}

TEST_F(DocumentLockTest, ReadChangeWriteCyclesOfTwoProcessesNeverInterleave) {
    const auto write = [&](int value) {
        const std::string text = std::to_string(value);
        container::ReplaceFileContents(
            document, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    };
    const auto read = [&] {
        const container::TMemoryStream bytes = container::ReadWholeFile(document);
        return std::stoi(
            std::string(reinterpret_cast<const char*>(bytes.Bytes().data()), bytes.Bytes().size()));
    };
    // The file must hold a number before the children start, because each round begins by reading
    // one.
    write(0);
    constexpr int kRounds = 40;
    const auto increments = [&] {
        for (int round = 0; round < kRounds; ++round) {
            TDocumentLock lock(document, "test", 10s);
            // The pause between reading and writing widens the gap in which an unlocked process
            // could interfere: if both read 5, both would write 6 and one step would be lost. With
            // the lock, two processes of 40 rounds end at exactly 80.
            const int value = read();
            ::usleep(200);
            write(value + 1);
        }
    };
    const pid_t first = Spawn(increments);
    const pid_t second = Spawn(increments);
    EXPECT_EQ(Wait(first), 0);
    EXPECT_EQ(Wait(second), 0);
    EXPECT_EQ(read(), 2 * kRounds);
}

TEST_F(DocumentLockTest, PlantedSymbolicLinkIsNotFollowed) {
    const std::filesystem::path victim = directory.File("victim");
    container::ReplaceFileContents(victim, std::vector<std::uint8_t>(10, 'v'));
    std::filesystem::create_symlink(victim, LockFilePath(document));
    // The failure has a type of its own, distinct from EDocumentLocked, since nobody holds the
    // lock here.
    EXPECT_THROW(TDocumentLock(document, "test", 0ms), EDocumentLockFailed);
    // Still 10 bytes, so the link's target was neither emptied nor extended by the attempt.
    EXPECT_EQ(std::filesystem::file_size(victim), 10u);
}

}  // namespace
}  // namespace qm::filesafety
