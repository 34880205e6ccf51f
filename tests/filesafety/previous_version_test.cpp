/*
 * Checks that keeping a previous version before a save leaves the document's earlier bytes under
 * the backup name. The order matters throughout: KeepPreviousVersion runs while the old contents
 * are still in place, then Write replaces them, and Read looks at the results. Each test gets a
 * fresh temporary directory, so the entry counts see only what that test made.
 */
#include "filesafety/previous_version.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "container/file_io.h"
#include "document/document_test_support.h"

namespace qm::filesafety {
namespace {

void Write(const std::filesystem::path& file, const std::string& text) {
    container::ReplaceFileContents(
        file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string Read(const std::filesystem::path& file) {
    const container::TMemoryStream bytes = container::ReadWholeFile(file);
    return {reinterpret_cast<const char*>(bytes.Bytes().data()), bytes.Bytes().size()};
}

class PreviousVersionTest : public ::testing::Test {
protected:
    document::testing::TempDirectory directory;
    // Must stay declared after directory, whose File call initializes it.
    std::filesystem::path document = directory.File("notes.qmr");
};

TEST_F(PreviousVersionTest, EachSaveKeepsTheVersionBeforeIt) {
    EXPECT_EQ(PreviousVersionPath(document), directory.File("notes.qmr~"));
    KeepPreviousVersion(document);
    EXPECT_FALSE(std::filesystem::exists(PreviousVersionPath(document))) << "no file, no backup";

    // The first pass finds no document and keeps nothing; the second keeps "one", and the third
    // replaces that with "two" before "three" is written.
    for (const char* version : {"one", "two", "three"}) {
        KeepPreviousVersion(document);
        Write(document, version);
    }
    EXPECT_EQ(Read(document), "three");
    EXPECT_EQ(Read(PreviousVersionPath(document)), "two");
    // Nothing is left behind but the two files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(document.parent_path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(PreviousVersionTest, ThroughASymbolicLinkTheNamedFileIsKept) {
    const std::filesystem::path real = directory.File("real.qmr");
    Write(real, "old");
    std::filesystem::create_symlink(real, document);
    KeepPreviousVersion(document);
    Write(document, "new");
    EXPECT_EQ(Read(real), "new");
    // A backup that merely copied the link would lead to real.qmr and read "new".
    EXPECT_EQ(Read(PreviousVersionPath(document)), "old");
}

TEST_F(PreviousVersionTest, KeptAgainWhenItAlreadySharesTheFile) {
    // A save that failed after keeping the version leaves the backup as a
    // second name of the document; keeping it again must still work.
    Write(document, "same");
    KeepPreviousVersion(document);
    KeepPreviousVersion(document);
    Write(document, "next");
    EXPECT_EQ(Read(PreviousVersionPath(document)), "same");
    // Keeping twice must not leave a third name behind either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(document.parent_path()),
                            std::filesystem::directory_iterator()),
              2);
}

}  // namespace
}  // namespace qm::filesafety
