/*
 * Checks the in-memory file layer from the bottom up: the growing byte buffer, a file with
 * numbered handles on top of it, the list that finds files by name, and the handler that turns the
 * list's error results into exceptions. The buffer tests stand alone, while the later groups use
 * fixtures, so each test starts with a fresh file, list or handler. Most expected numbers follow
 * from two rules: capacity is a whole number of 65535-byte steps, and a write of zero bytes cuts
 * the file at the position of the write. List calls report failure as a negated error code, in the
 * Handle field where a file is returned, whereas the handler throws EEngineError carrying the
 * positive code.
 */
#include "engine/memory_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/file_handler.h"
#include "engine/file_list.h"
#include "engine/grow_buffer.h"

namespace qm::engine {
namespace {

// Capacity is the requested size rounded up to whole steps: 100 gives one step of 65535, and 65536
// is one byte too many for that, so it gives two, 131070. A smaller request leaves the capacity
// alone, and only zero gives it up.
TEST(GrowBuffer, RoundsUpToStepsAndNeverShrinksExceptToNothing) {
    TGrowBuffer buffer(kFileContentsStep);
    buffer.Grow(100);
    EXPECT_EQ(buffer.Capacity(), 65535);
    buffer.Data()[99] = 7;
    buffer.Grow(65536);
    EXPECT_EQ(buffer.Capacity(), 131070);
    EXPECT_EQ(buffer.Data()[99], 7) << "old bytes are kept";
    EXPECT_EQ(buffer.Data()[131069], 0) << "new bytes are zero";
    buffer.Grow(10);
    EXPECT_EQ(buffer.Capacity(), 131070);
    buffer.Grow(0);
    EXPECT_EQ(buffer.Capacity(), 0);
}

// Memory taken ahead is not capacity: the reported size grows only by Grow,
// and bytes written before a later growth stay.
TEST(GrowBuffer, ReservedMemoryIsNotCapacity) {
    TGrowBuffer buffer(kFileContentsStep);
    // Far more than the loop below needs, so the growths happen inside memory already taken, yet
    // the capacity must still start from 0.
    buffer.Reserve(1'000'000);
    EXPECT_EQ(buffer.Capacity(), 0);
    for (std::int64_t size = 1000; size <= 300'000; size += 1000) {
        buffer.Grow(size);
        // Marks the last byte of each size. The value wraps at 256, so size 300000 stores 300 -
        // 256 = 44; the check below uses the same cast and wraps alike.
        buffer.Data()[size - 1] = static_cast<std::uint8_t>(size / 1000);
    }
    // 300000 / 65535 is a little over 4.5, so five steps are needed: 5 * 65535 = 327675.
    EXPECT_EQ(buffer.Capacity(), 327675);
    for (std::int64_t size = 1000; size <= 300'000; size += 1000)
        ASSERT_EQ(buffer.Data()[size - 1], static_cast<std::uint8_t>(size / 1000)) << size;
    // The last mark sits at index 299999, so this is the first byte after it: inside the capacity
    // but never written, hence zero.
    EXPECT_EQ(buffer.Data()[300'000], 0);
    // A copy has to carry over both the reported capacity and the bytes.
    const TGrowBuffer copy = buffer;
    EXPECT_EQ(copy.Capacity(), buffer.Capacity());
    EXPECT_EQ(copy.Data()[299'999], buffer.Data()[299'999]);
}

// Growing into, within and out of the size that takes a mapping of its own
// keeps every byte written and gives zeros beyond them; a buffer freed or
// moved from grows again from nothing.
TEST(GrowBuffer, LargeBuffersKeepTheirBytesAcrossEveryGrowth) {
    constexpr std::int64_t kLarge = TGrowBuffer::kMappedFrom;
    TGrowBuffer buffer(kFileContentsStep);
    std::vector<std::int64_t> written;
    // The first size lies below the mapping threshold, the second just past it, and the other two
    // grow a buffer that is already large, so each kind of transition happens once.
    for (const std::int64_t size : {kLarge / 2, kLarge + 1, 3 * kLarge, 7 * kLarge}) {
        buffer.Grow(size);
        ASSERT_GE(buffer.Capacity(), size);
        EXPECT_EQ(buffer.Data()[size - 1], 0) << "new bytes are zero at " << size;
        // The marks are 1, 2, 3 and 4 in order of growth. Since the mark for entry i is i + 1, the
        // inner loop can recheck every earlier byte after each growth.
        buffer.Data()[size - 1] = static_cast<std::uint8_t>(written.size() + 1);
        written.push_back(size);
        for (std::size_t i = 0; i < written.size(); ++i)
            ASSERT_EQ(buffer.Data()[written[i] - 1], i + 1) << "byte written at " << written[i];
    }
    const TGrowBuffer copy = buffer;
    EXPECT_EQ(copy.Data()[7 * kLarge - 1], 4);

    // The third mark, at 3 * kLarge - 1, must arrive with the move. The source is deliberately
    // used again below, so moving from a buffer has to leave it in a state that can still grow.
    TGrowBuffer moved = std::move(buffer);
    EXPECT_EQ(moved.Data()[3 * kLarge - 1], 3);
    // Runs the same steps on the moved-from buffer and on the one that now holds the data: release
    // everything, grow afresh past the threshold, then grow once more and keep the byte written in
    // between.
    for (TGrowBuffer* again : {&buffer, &moved}) {
        again->Grow(0);
        again->Grow(2 * kLarge);
        EXPECT_EQ(again->Data()[2 * kLarge - 1], 0);
        again->Data()[0] = 9;
        again->Grow(5 * kLarge);
        EXPECT_EQ(again->Data()[0], 9);
    }
}

// A large buffer lies on a boundary of its mapping size however it grows,
// also when another mapping right behind it makes it move, so that the
// system can move it by whole page tables.
TEST(GrowBuffer, LargeBuffersStayAlignedWhenTheyMove) {
    constexpr std::int64_t kLarge = TGrowBuffer::kMappedFrom;
    const auto aligned = [](const TGrowBuffer& buffer) {
        // The address is compared as an integer; a remainder of zero means the data starts on a
        // multiple of kLarge.
        return reinterpret_cast<std::uintptr_t>(buffer.Data()) % kLarge == 0;
    };
    TGrowBuffer buffer(kFileContentsStep);
    // Holding the blockers here keeps their memory taken until the test ends, so each further
    // growth meets the ones made before it.
    std::vector<TGrowBuffer> blockers;
    for (const std::int64_t size : {kLarge + 1, 3 * kLarge, 5 * kLarge, 11 * kLarge}) {
        buffer.Grow(size);
        ASSERT_TRUE(aligned(buffer)) << size;
        buffer.Data()[size - 1] = 7;
        // Most likely mapped right behind the buffer, so the next growth
        // cannot stay in place.
        blockers.emplace_back(kFileContentsStep);
        blockers.back().Grow(kLarge);
    }
    // This mark was written in the third round, so it has come through the growth to 11 * kLarge.
    EXPECT_EQ(buffer.Data()[5 * kLarge - 1], 7);
    EXPECT_EQ(buffer.Data()[11 * kLarge - 1], 7);
}

// Each test starts with a 100-byte file in which the byte at offset n has the value n, so a value
// read back tells where it came from. The handle is left at position 100, just behind the data,
// which is why tests seek or name a place before they read.
class MemoryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        handle_ = file_.CreateFileHandle();
        std::vector<std::uint8_t> bytes(100);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i);
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a
        // file that was not filled.
        ASSERT_EQ(file_.WriteAtHandle(handle_, bytes.data(), 100), 100);
    }
    TMemoryFile file_{"TEST.DAT"};
    int handle_ = 0;
};

TEST_F(MemoryFileTest, ReadsStopAtTheEnd) {
    std::uint8_t buffer[32] = {};
    // Reading exactly at the end, far behind it or before the start gives a count of 0 rather than
    // an error.
    file_.SeekAtHandle(handle_, 100, SeekOrigin::Begin);
    EXPECT_EQ(file_.ReadAtHandle(handle_, buffer, 1), 0);
    file_.SeekAtHandle(handle_, 500, SeekOrigin::Begin);
    EXPECT_EQ(file_.ReadAtHandle(handle_, buffer, 1), 0);
    file_.SeekAtHandle(handle_, -1, SeekOrigin::Begin);
    EXPECT_EQ(file_.ReadAtHandle(handle_, buffer, 1), 0);
    file_.SeekAtHandle(handle_, 90, SeekOrigin::Begin);
    // From 90 only 10 of the 32 bytes asked for exist, so the read is short, and the handle
    // advances by the 10 bytes delivered, to 100.
    EXPECT_EQ(file_.ReadAtHandle(handle_, buffer, 32), 10);
    EXPECT_EQ(buffer[0], 90);
    EXPECT_EQ(buffer[9], 99);
    EXPECT_EQ(file_.SeekAtHandle(handle_, 0, SeekOrigin::Current), 100);
}

TEST_F(MemoryFileTest, APrefetchHintMovesAndChangesNothing) {
    file_.SeekAtHandle(handle_, 7, SeekOrigin::Begin);
    // Covers the first and last byte, the end itself, a negative position and one far beyond the
    // file; the hint must accept them all without effect.
    for (const std::int64_t position : {std::int64_t{0}, std::int64_t{99}, std::int64_t{100},
                                        std::int64_t{-1}, std::int64_t{1} << 40})
        file_.PrefetchAtHandle(handle_, position);
    // Only one handle is open, so the next number is unknown to the file, and the hint must
    // tolerate that as well.
    file_.PrefetchAtHandle(handle_ + 1, 0);
    EXPECT_EQ(file_.SeekAtHandle(handle_, 0, SeekOrigin::Current), 7);
    EXPECT_EQ(file_.Size(), 100);
    std::uint8_t buffer[100] = {};
    ASSERT_EQ(file_.ReadAtHandle(handle_, 0, buffer, 100), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(buffer[i], i);
}

// A read or write that names its position also moves the handle: four bytes from 20 leave it at
// 24, two bytes at 50 leave it at 52. Code that mixes placed and plain transfers on one handle has
// to allow for this.
TEST_F(MemoryFileTest, ATransferAtAPlaceLeavesTheHandleBehindIt) {
    std::uint8_t buffer[4] = {};
    EXPECT_EQ(file_.ReadAtHandle(handle_, 20, buffer, 4), 4);
    EXPECT_EQ(buffer[0], 20);
    EXPECT_EQ(buffer[3], 23);
    EXPECT_EQ(file_.ReadAtHandle(handle_, buffer, 1), 1);
    EXPECT_EQ(buffer[0], 24) << "reading goes on where the placed read ended";

    const std::uint8_t marks[] = {200, 201};
    EXPECT_EQ(file_.WriteAtHandle(handle_, 50, marks, 2), 2);
    EXPECT_EQ(file_.SeekAtHandle(handle_, 0, SeekOrigin::Current), 52);
    // Starts one byte before the marks, so they land in buffer[1] and buffer[2].
    EXPECT_EQ(file_.ReadAtHandle(handle_, 49, buffer, 4), 4);
    EXPECT_EQ(buffer[1], 200);
    EXPECT_EQ(buffer[2], 201);

    EXPECT_EQ(file_.ReadAtHandle(handle_, -1, buffer, 1), 0);
    EXPECT_EQ(file_.ReadAtHandle(handle_, 100, buffer, 1), 0);
    EXPECT_EQ(file_.WriteAtHandle(handle_ + 1, 0, marks, 1), 0) << "an unknown handle";
    // The null pointer is fine because no bytes are taken from it. The returned 0 looks the same
    // as a refused write, so the size has to show that the cut took place.
    EXPECT_EQ(file_.WriteAtHandle(handle_, 60, nullptr, 0), 0);
    EXPECT_EQ(file_.Size(), 60) << "a write of nothing cuts the file there";
}

// Cutting to 10 bytes keeps the full step of 65535, while cutting to 0 gives the memory back, the
// same rule the buffer itself follows.
TEST_F(MemoryFileTest, ZeroByteWriteCutsAndKeepsCapacity) {
    file_.SeekAtHandle(handle_, 10, SeekOrigin::Begin);
    EXPECT_EQ(file_.WriteAtHandle(handle_, nullptr, 0), 0);
    EXPECT_EQ(file_.Size(), 10);
    EXPECT_EQ(file_.Capacity(), 65535);
    file_.SeekAtHandle(handle_, 0, SeekOrigin::Begin);
    file_.WriteAtHandle(handle_, nullptr, 0);
    EXPECT_EQ(file_.Capacity(), 0);
}

TEST_F(MemoryFileTest, WritingPastTheEndGrowsInSteps) {
    const std::vector<std::uint8_t> bytes(10, 0xAB);
    // Ten bytes from 65530 end at 65540, five past the first step, so a second step is needed.
    // Offsets 100 to 65529 were never written and form the gap.
    file_.SeekAtHandle(handle_, 65530, SeekOrigin::Begin);
    EXPECT_EQ(file_.WriteAtHandle(handle_, bytes.data(), 10), 10);
    EXPECT_EQ(file_.Size(), 65540);
    EXPECT_EQ(file_.Capacity(), 131070);
    EXPECT_EQ(file_.Contents()[100], 0) << "the gap reads as zeros";
    EXPECT_EQ(file_.Contents()[65539], 0xAB);
}

// A write from the start that outgrows the file replaces all of it; one that
// does not reach the end keeps the rest.
TEST_F(MemoryFileTest, WritingFromTheStartReplacesOnlyWhatItCovers) {
    const std::vector<std::uint8_t> shorter(40, 0xCD);
    file_.SeekAtHandle(handle_, 0, SeekOrigin::Begin);
    EXPECT_EQ(file_.WriteAtHandle(handle_, shorter.data(), 40), 40);
    EXPECT_EQ(file_.Size(), 100);
    EXPECT_EQ(file_.Contents()[39], 0xCD);
    // The first byte behind the 40 new ones still has its value from SetUp, and the size stays at
    // 100.
    EXPECT_EQ(file_.Contents()[40], 40);

    // 70000 bytes exceed both the old size and the first step of 65535, so the file grows to two
    // steps.
    const std::vector<std::uint8_t> longer(70000, 0xEF);
    file_.SeekAtHandle(handle_, 0, SeekOrigin::Begin);
    EXPECT_EQ(file_.WriteAtHandle(handle_, longer.data(), 70000), 70000);
    EXPECT_EQ(file_.Size(), 70000);
    EXPECT_EQ(file_.Capacity(), 131070);
    EXPECT_TRUE(std::equal(longer.begin(), longer.end(), file_.Contents()));
}

// Numbers start at 1, so the fixture holds 1 and the next open gets 2. Once 1 is closed it is
// handed out again, which means a stale handle number can later refer to a different open.
TEST_F(MemoryFileTest, HandlesHaveOwnPositionsAndLowestFreeNumbers) {
    const int second = file_.OpenFileHandle();
    EXPECT_EQ(second, 2);
    EXPECT_EQ(file_.SeekAtHandle(second, 0, SeekOrigin::Current), 0);
    EXPECT_EQ(file_.SeekAtHandle(handle_, 0, SeekOrigin::Current), 100);
    file_.CloseFileHandle(handle_);
    EXPECT_EQ(file_.FindFileHandle(handle_), -1);
    EXPECT_EQ(file_.OpenFileHandle(), 1);
    std::uint8_t byte = 0;
    EXPECT_EQ(file_.ReadAtHandle(99, &byte, 1), 0) << "unknown handle reads nothing";
    EXPECT_EQ(file_.SeekAtHandle(99, 0, SeekOrigin::End), -1);
}

// Locks are given as start and length and conflict as soon as they share one byte. Unlocking needs
// exactly the start and length that were locked.
TEST_F(MemoryFileTest, RangeLocksConflictOnOverlapOnly) {
    EXPECT_TRUE(file_.LockRange(10, 5));   // 10..14
    EXPECT_FALSE(file_.LockRange(10, 5));  // same range, same caller
    EXPECT_FALSE(file_.LockRange(14, 1));  // starts inside
    // Covers 5..10, so it shares byte 10 with the held lock.
    EXPECT_FALSE(file_.LockRange(5, 6));   // ends on its first byte
    EXPECT_TRUE(file_.LockRange(5, 5));    // 5..9 touches without overlap
    EXPECT_TRUE(file_.LockRange(15, 1));
    EXPECT_FALSE(file_.UnlockRange(10, 4)) << "length must match";
    EXPECT_TRUE(file_.UnlockRange(10, 5));
    // Byte 12 lay inside the released 10..14, and the neighbours still held, 5..9 and 15, do not
    // touch it.
    EXPECT_TRUE(file_.LockRange(12, 1));
}

class FileListTest : public ::testing::Test {
protected:
    TFileList list_;
};

// Names match regardless of letter case and trailing blanks, so all the spellings here mean one
// file. A second close of the same handle is reported as an error instead of being ignored.
TEST_F(FileListTest, CreateOpenCloseAndReuseByName) {
    auto created = list_.CreateListedFile("Articles.DAT", FileKind::Memory, false);
    ASSERT_GT(created.Handle, 0);
    EXPECT_EQ(list_.CreateListedFile("articles.dat ", FileKind::Memory, false).Handle,
              -kAccessDenied);
    EXPECT_EQ(list_.OpenListedFile("ARTICLES.DAT", FileKind::Memory, {}).Handle, -kAccessDenied)
        << "created files are exclusive";
    const std::uint8_t byte = 42;
    created.File->WriteAtHandle(created.Handle, &byte, 1);
    EXPECT_EQ(list_.CloseListedFile(created.File, FileKind::Memory, created.Handle), 0);
    EXPECT_EQ(list_.CloseListedFile(created.File, FileKind::Memory, created.Handle), -kInvalidPath);

    auto reopened = list_.OpenListedFile("articles.dat", FileKind::Memory, {});
    ASSERT_GT(reopened.Handle, 0);
    EXPECT_EQ(reopened.File, created.File) << "a closed memory file stays listed";
    EXPECT_EQ(reopened.File->Size(), 1);
    auto shared = list_.OpenListedFile("articles.dat", FileKind::Memory, {});
    EXPECT_GT(shared.Handle, 0) << "non-exclusive opens share the file";
    TFileOpenFlags exclusive;
    // The reopened and the shared handle are both still open, and an exclusive open is refused
    // while others hold the file.
    exclusive.Exclusive = true;
    EXPECT_EQ(list_.OpenListedFile("articles.dat", FileKind::Memory, exclusive).Handle,
              -kAccessDenied);
}

TEST_F(FileListTest, NameAndExistenceErrors) {
    // Nothing but blanks stands before the extension here, and nothing at all after the directory
    // in the next case; both count as a missing name.
    EXPECT_EQ(list_.CreateListedFile("  .DAT", FileKind::Memory, false).Handle, -kInvalidPath);
    EXPECT_EQ(list_.CreateListedFile("dir/.DAT", FileKind::Memory, false).Handle, -kInvalidPath);
    EXPECT_EQ(list_.OpenListedFile("never.DAT", FileKind::Memory, {}).Handle, -kInvalidPath);
    EXPECT_EQ(list_.DeleteListedFile("never.DAT", FileKind::Memory), -kInvalidPath);
    EXPECT_EQ(list_.RenameListedFile("never.DAT", FileKind::Memory, "x.DAT"), -kInvalidPath);
    EXPECT_FALSE(list_.ListedFileExists("never.DAT", FileKind::Memory));
}

// The last argument of CreateListedFile marks the file as temporary. Its only handle is closed
// here, so its entry goes too, unlike an ordinary memory file, which stays listed after closing.
TEST_F(FileListTest, TemporaryFilesVanishAtLastClose) {
    auto created = list_.CreateListedFile("scratch.DAT", FileKind::Memory, true);
    ASSERT_GT(created.Handle, 0);
    list_.CloseListedFile(created.File, FileKind::Memory, created.Handle);
    EXPECT_FALSE(list_.ListedFileExists("scratch.DAT", FileKind::Memory));
}

TEST_F(FileListTest, RenameDeleteAndCopyRefuseOpenFiles) {
    auto created = list_.CreateListedFile("a.DAT", FileKind::Memory, false);
    // 70000 bytes take more than one step of 65535, so the copy has to be right across a step
    // boundary as well.
    std::vector<std::uint8_t> bytes(70000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    created.File->WriteAtHandle(created.Handle, bytes.data(), 70000);
    EXPECT_EQ(list_.RenameListedFile("a.DAT", FileKind::Memory, "b.DAT"), -kAccessDenied);
    EXPECT_EQ(list_.DeleteListedFile("a.DAT", FileKind::Memory), -kAccessDenied);

    // Unlike renaming and deleting, copying works while the source is open and takes its file and
    // handle. The copy can be opened straight afterwards, so copying does not leave it held.
    ASSERT_EQ(list_.CopyListedFile(created.File, created.Handle, "a.BAK", FileKind::Memory), 0);
    auto copy = list_.OpenListedFile("a.BAK", FileKind::Memory, {});
    ASSERT_GT(copy.Handle, 0);
    ASSERT_EQ(copy.File->Size(), 70000);
    // Contents is reached through the memory file type; the cast is valid because the copy was
    // opened as FileKind::Memory.
    EXPECT_EQ(std::memcmp(static_cast<TMemoryFile*>(copy.File)->Contents(), bytes.data(), 70000),
              0);
    list_.CloseListedFile(copy.File, FileKind::Memory, copy.Handle);
    // With the last handle gone, the rename and delete refused above now succeed.
    list_.CloseListedFile(created.File, FileKind::Memory, created.Handle);

    EXPECT_EQ(list_.RenameListedFile("a.DAT", FileKind::Memory, "b.DAT"), 0);
    EXPECT_TRUE(list_.ListedFileExists("B.dat", FileKind::Memory));
    EXPECT_EQ(list_.DeleteListedFile("b.DAT", FileKind::Memory), 0);
    EXPECT_FALSE(list_.ListedFileExists("b.DAT", FileKind::Memory));
}

// The backup is shorter than the target, 5 bytes against 300, so a restore that merely wrote over
// the start would leave the size at 300.
TEST_F(FileListTest, RestoreReplacesTheWholeContents) {
    auto target = list_.CreateListedFile("t.DAT", FileKind::Memory, false);
    const std::string longer(300, 'x');
    target.File->WriteAtHandle(target.Handle, longer.data(), 300);
    auto backup = list_.CreateListedFile("t.BAK", FileKind::Memory, false);
    backup.File->WriteAtHandle(backup.Handle, "short", 5);
    // A created file is held exclusively, so the backup is closed before it is restored by name.
    list_.CloseListedFile(backup.File, FileKind::Memory, backup.Handle);

    ASSERT_EQ(list_.RestoreListedFile(target.File, target.Handle, "t.BAK", FileKind::Memory), 0);
    EXPECT_EQ(target.File->Size(), 5);
}

class FileHandlerTest : public ::testing::Test {
protected:
    // The list must be declared before the handler, which is built from it; members are built in
    // this order and destroyed in reverse.
    TFileList list_;
    TFileHandler handler_{list_};
};

TEST_F(FileHandlerTest, OpeningAnUncreatedMemoryFileFails) {
    handler_.SetFileName("missing.DAT");
    try {
        handler_.OpenNamedFile();
        // Reached only if nothing was thrown; without it, an open that wrongly succeeded would let
        // the test pass.
        FAIL() << "expected 11010";
    } catch (const EEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), kInvalidPath);
        EXPECT_STREQ(e.what(),
                     "Engine Error # 11010 Invalid path or file name for table 'missing.DAT'");
    }
}

TEST_F(FileHandlerTest, ShortReadsRaiseUnlessLenient) {
    handler_.SetFileName("data.DAT");
    handler_.CreateNamedFile();
    handler_.WriteAt(0, "abcdef", 6);
    EXPECT_EQ(handler_.FileLength(), 6);
    char buffer[8] = {};
    // Six bytes are stored, so from 4 only two remain. With the last argument true the handler
    // returns that count; with false the same read raises an error.
    EXPECT_EQ(handler_.ReadAt(4, buffer, 8, true), 2);
    try {
        handler_.ReadAt(4, buffer, 8, false);
        FAIL() << "expected 9217";
    } catch (const EEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), kReadError);
    }
    handler_.SeekTo(3, SeekOrigin::Begin);
    // Cuts at the position just sought, leaving 3 of the 6 bytes.
    handler_.WriteBytes(nullptr, 0);
    EXPECT_EQ(handler_.FileLength(), 3);
}

// The handler closes and reopens by the same name, and the list keeps the file in between, so the
// bytes are still there.
TEST_F(FileHandlerTest, ClosedFileKeepsContentsForTheNextOpen) {
    handler_.SetFileName("keep.DAT");
    handler_.CreateNamedFile();
    handler_.WriteAt(0, "abc", 3);
    handler_.CloseNamedFile();
    EXPECT_FALSE(handler_.IsOpen());
    handler_.OpenNamedFile();
    char buffer[3] = {};
    handler_.ReadAt(0, buffer, 3, false);
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST_F(FileHandlerTest, DiskFileMirrorsMemoryBehaviour) {
    const std::string path = ::testing::TempDir() + "qm_handler_disk.DAT";
    // Switches to a real file before the name is used. The steps then repeat what the memory tests
    // check: a zero-byte write at 4 shortens ten bytes to four, and the contents outlast a close.
    handler_.SetInMemory(false);
    handler_.SetFileName(path);
    handler_.CreateNamedFile();
    handler_.WriteAt(0, "0123456789", 10);
    handler_.SeekTo(4, SeekOrigin::Begin);
    handler_.WriteBytes(nullptr, 0);
    EXPECT_EQ(handler_.FileLength(), 4);
    handler_.CloseNamedFile();
    EXPECT_TRUE(handler_.NamedFileExists());
    handler_.OpenNamedFile();
    char buffer[4] = {};
    handler_.ReadAt(0, buffer, 4, false);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Also clears the file from the temporary directory, so nothing is left over for a later run.
    handler_.DeleteNamedFile();
    EXPECT_FALSE(handler_.NamedFileExists());
}

}  // namespace
}  // namespace qm::engine
