#include "filesafety/file_fingerprint.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "container/file_io.h"
#include "document/document_test_support.h"

namespace qm::filesafety {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class FileFingerprintTest : public ::testing::Test {
protected:
    FileFingerprintTest() {
        container::ReplaceFileContents(file, Bytes("first"));
        remembered = TakeFingerprint(file);
    }

    document::testing::TempDirectory directory;
    std::filesystem::path file = directory.File("doc.qmr");
    TFileFingerprint remembered;
};

TEST_F(FileFingerprintTest, UntouchedFileIsUnchanged) {
    EXPECT_TRUE(remembered.Exists);
    EXPECT_EQ(remembered.Size, 5);
    EXPECT_EQ(CompareWithDisk(file, remembered), TDiskState::Unchanged);
}

TEST_F(FileFingerprintTest, ReplacedByOtherBytesIsChanged) {
    container::ReplaceFileContents(file, Bytes("other"));
    EXPECT_EQ(CompareWithDisk(file, remembered), TDiskState::Changed);
}

TEST_F(FileFingerprintTest, RewrittenInPlaceWithTheSameSizeIsChanged) {
    std::ofstream(file, std::ios::binary | std::ios::in) << "FIRST";
    EXPECT_EQ(CompareWithDisk(file, remembered), TDiskState::Changed);
}

TEST_F(FileFingerprintTest, SameBytesUnderANewIdentityAreUnchangedAndRemembered) {
    // A sync tool writing the same contents back as a new file.
    container::ReplaceFileContents(file, Bytes("first"));
    const TFileFingerprint before = remembered;
    EXPECT_EQ(CompareWithDisk(file, remembered), TDiskState::Unchanged);
    EXPECT_NE(remembered.Inode, before.Inode);
    EXPECT_EQ(remembered.Inode, StatFile(file).Inode);
}

TEST_F(FileFingerprintTest, DeletedOrMovedAwayIsMissing) {
    std::filesystem::rename(file, directory.File("elsewhere.qmr"));
    EXPECT_EQ(CompareWithDisk(file, remembered), TDiskState::Missing);
}

TEST_F(FileFingerprintTest, FileAppearingWhereNoneWasIsChanged) {
    TFileFingerprint none = TakeFingerprint(directory.File("new.qmr"));
    EXPECT_FALSE(none.Exists);
    EXPECT_EQ(CompareWithDisk(directory.File("new.qmr"), none), TDiskState::Unchanged);
    container::ReplaceFileContents(directory.File("new.qmr"), Bytes("x"));
    EXPECT_EQ(CompareWithDisk(directory.File("new.qmr"), none), TDiskState::Changed);
}

TEST_F(FileFingerprintTest, StateTakenBeforeTheBytesShowsAChangeInBetween) {
    // The file's state was taken, then someone replaced it before its bytes
    // were read: the fingerprint holds the new bytes with the old state, so
    // the next comparison looks at the bytes and finds them the same.
    const TFileFingerprint statted = StatFile(file);
    container::ReplaceFileContents(file, Bytes("newer"));
    TFileFingerprint fingerprint = FingerprintOf(statted, Bytes("newer"));
    EXPECT_EQ(CompareWithDisk(file, fingerprint), TDiskState::Unchanged);
    // With the old bytes it would have been a change.
    fingerprint = FingerprintOf(statted, Bytes("first"));
    EXPECT_EQ(CompareWithDisk(file, fingerprint), TDiskState::Changed);
}

}  // namespace
}  // namespace qm::filesafety
