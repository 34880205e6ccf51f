/*
 * Covers two parts of starting up: forming the pending file name from the command line, and
 * registering the program for its file type on the desktop. The registration tests write into a
 * temporary data folder and check the text of the files made there. RegisterFileType returns
 * whether it changed anything, so calls with equal arguments are told apart from real updates.
 */
#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/file_type_registration.h"
#include "main_form_fixture.h"

namespace qm::app {
namespace {

using testing::ReadFile;

// The arguments start with the program's own name, as in argv, and that name never becomes part of
// the pending path.
struct CommandLineCase {
    std::vector<std::string> Arguments;
    std::string Pending;
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, PendingPathIsTheArgumentsJoinedByBlanks) {
    EXPECT_EQ(PendingFileNameFrom(GetParam().Arguments), GetParam().Pending);
}

// A path with a blank gives the same result whether it arrives whole or split at the blank. A
// missing or empty argument, or no arguments at all, gives an empty path.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLine,
    ::testing::Values(CommandLineCase{{"quillmere"}, ""},
                      CommandLineCase{{"quillmere", "/docs/my notes.qmr"}, "/docs/my notes.qmr"},
                      CommandLineCase{{"quillmere", "/docs/my", "notes.qmr"}, "/docs/my notes.qmr"},
                      CommandLineCase{{"quillmere", ""}, ""}, CommandLineCase{{}, ""}));

TEST(DesktopExec, QuotesAndEscapesTheProgramPath) {
    EXPECT_EQ(DesktopExecLine("/opt/quillmere/bin/quillmere"),
              "\"/opt/quillmere/bin/quillmere\" %f");
    // Two layers of escaping meet here. The dollar sign and the quote each get two backslashes in
    // front, the single backslash becomes four, and the percent sign is doubled so that it is not
    // taken for a field code like the closing %f.
    EXPECT_EQ(DesktopExecLine("/my apps/q$x\"100%\\"),
              "\"/my apps/q\\\\$x\\\\\"100%%\\\\\\\\\" %f");
}

class Registration : public ::testing::Test {
protected:
    // Must stay declared before files, whose initializer uses it; members are initialized in the
    // order they are declared.
    document::testing::TempDirectory directory;
    TFileTypeRegistration files = RegistrationFiles(directory.File("data"));
};

TEST_F(Registration, WritesTheMimeTypeTheDesktopEntryAndTheIconOnce) {
    ASSERT_TRUE(RegisterFileType(files, "/opt/q/quillmere", "PNG bytes"));
    const std::string mime = ReadFile(files.MimePackage);
    EXPECT_NE(mime.find("<glob pattern=\"*.qmr\"/>"), std::string::npos);
    EXPECT_NE(mime.find("<comment>Quillmere File</comment>"), std::string::npos);
    const std::string entry = ReadFile(files.DesktopEntry);
    EXPECT_NE(entry.find("Exec=\"/opt/q/quillmere\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("MimeType=application/x-quillmere;"), std::string::npos);
    EXPECT_EQ(ReadFile(files.Icon), "PNG bytes");
    // The same path and icon a second time must report no change.
    EXPECT_FALSE(RegisterFileType(files, "/opt/q/quillmere", "PNG bytes")) << "nothing changed";
}

TEST_F(Registration, TheLatestStartsPathWinsAndIsMadeAbsolute) {
    RegisterFileType(files, "/first/quillmere", "");
    // The path differs from the first one, so the call reports a change and the entry is
    // rewritten. The relative path is resolved against the current folder, as the expected value
    // below is.
    ASSERT_TRUE(RegisterFileType(files, "relative/quillmere", ""));
    const std::string absolute = std::filesystem::absolute("relative/quillmere").string();
    EXPECT_NE(ReadFile(files.DesktopEntry).find("Exec=\"" + absolute + "\" %f"), std::string::npos);
}

}  // namespace
}  // namespace qm::app
