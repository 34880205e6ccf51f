/*
 * Checks where export and import may write and what happens when writing fails. The main test runs
 * one command per case in a folder of files, symbolic links and a pipe, then compares the watched
 * file with its earlier content and confirms that the special entries are still what they were.
 * Further tests follow a write through a link, pipe a document through the standard streams and
 * make the standard output fail. Throughout, --force permits replacing an ordinary file but not
 * the command's own input or something that is not a regular file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qmr_fixture.h"

namespace qm::cli {
namespace {

using ::testing::HasSubstr;
using testing::Qmr;
using testing::Result;
namespace fs = std::filesystem;

struct OutputCase {
    const char* name;
    // An argument in braces is replaced by a path before the command runs, and the others are
    // passed as they are.
    std::vector<std::string> arguments;
    int code;
    const char* err;
    // The file that must come out as it was, or replaced by a document or
    // export (when `replaced`).
    const char* watched;
    // When true, the content must merely differ from before; whether it is a sound document is not
    // checked here.
    bool replaced;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class Output : public Qmr, public ::testing::WithParamInterface<OutputCase> {
protected:
    void SetUp() override {
        // Has to come first, since the links below point at the sample files in the folder it
        // prepares.
        Qmr::SetUp();
        WriteFile("old.txt", "keep me");
        fs::create_symlink(Path("doc.qmr"), Path("doc-link.qmr"));
        fs::create_symlink(Path("sample.json"), Path("json-link.json"));
        fs::create_symlink(Path("old.txt"), Path("old-link.txt"));
        fs::create_symlink("/dev/null", Path("null-link"));
        // Created for each case, whether or not the case names it, because the test looks at the
        // pipe's type at the end.
        ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    }
};

// "{name}" stands for a file of the test's folder: the sample document and
// its JSON, a text file, links to each, a link to /dev/null and a pipe.
TEST_P(Output, NeverDestroysAFile) {
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments) {
        if (argument.starts_with("{")) {
            // Strips both braces, so "{old.txt}" becomes the path of old.txt. The opening brace
            // alone decides, so an argument that starts with one must also end with one.
            argument = Path(argument.substr(1, argument.size() - 2));
        }
    }
    const std::string watched = GetParam().watched;
    // Tested before reading, because opening a pipe that has no writer would block the test.
    const bool regular = fs::is_regular_file(Path(watched));
    const std::string before = regular ? ReadFile(watched) : "";
    const Result result = Run(arguments);
    EXPECT_EQ(result.code, GetParam().code) << result.err;
    // Successful cases give an empty text, which any error output contains, so for them this check
    // cannot fail.
    EXPECT_THAT(result.err, HasSubstr(GetParam().err));
    if (GetParam().replaced) {
        EXPECT_NE(ReadFile(watched), before);
    } else if (regular) {
        EXPECT_EQ(ReadFile(watched), before);
    }
    // symlink_status does not follow links. A save that put a new file in the link's place would
    // therefore show here as a regular file, even if the content read through that name were
    // right.
    EXPECT_EQ(fs::symlink_status(Path("null-link")).type(), fs::file_type::symlink);
    EXPECT_EQ(fs::symlink_status(Path("old-link.txt")).type(), fs::file_type::symlink);
    EXPECT_EQ(fs::symlink_status(Path("pipe")).type(), fs::file_type::fifo);
}

// The cases through a link watch old.txt, the link's target: it has to change while the link
// stays. The cases with doc-link.qmr and json-link.json give input and output different names for
// one file, so comparing the paths as text would not catch them. Exporting to a device watches
// doc.qmr to show that the input came to no harm.
INSTANTIATE_TEST_SUITE_P(
    Cases, Output,
    ::testing::Values(OutputCase{"ExportOverAFile",
                                 {"export", "{doc.qmr}", "-o", "{old.txt}"},
                                 2,
                                 "exists; give --force",
                                 "old.txt",
                                 false},
                      OutputCase{"ExportOverAFileForced",
                                 {"export", "{doc.qmr}", "--output", "{old.txt}", "--force"},
                                 0,
                                 "",
                                 "old.txt",
                                 true},
                      OutputCase{"ExportThroughALink",
                                 {"export", "{doc.qmr}", "-o", "{old-link.txt}", "--force"},
                                 0,
                                 "",
                                 "old.txt",
                                 true},
                      OutputCase{"ExportOverTheDocumentForced",
                                 {"export", "{doc.qmr}", "-o", "{doc.qmr}", "--force"},
                                 2,
                                 "is the input itself",
                                 "doc.qmr",
                                 false},
                      OutputCase{"ExportOverALinkToTheDocument",
                                 {"export", "{doc-link.qmr}", "-o", "{doc.qmr}", "--force"},
                                 2,
                                 "is the input itself",
                                 "doc.qmr",
                                 false},
                      OutputCase{"ExportToADevice",
                                 {"export", "{doc.qmr}", "-o", "{null-link}", "--force"},
                                 2,
                                 "not a regular file",
                                 "doc.qmr",
                                 false},
                      OutputCase{"ImportOverItsInput",
                                 {"import", "{sample.json}", "{sample.json}", "--force"},
                                 2,
                                 "is the input itself",
                                 "sample.json",
                                 false},
                      OutputCase{"ImportOverALinkToItsInput",
                                 {"import", "{json-link.json}", "{sample.json}", "--force"},
                                 2,
                                 "is the input itself",
                                 "sample.json",
                                 false},
                      OutputCase{"ImportOntoAPipe",
                                 {"import", "{sample.json}", "{pipe}", "--force"},
                                 2,
                                 "not a regular file",
                                 "sample.json",
                                 false},
                      OutputCase{"ImportOntoALinkToADevice",
                                 {"import", "{sample.json}", "{null-link}", "--force"},
                                 2,
                                 "not a regular file",
                                 "sample.json",
                                 false},
                      OutputCase{"ImportThroughALink",
                                 {"import", "{sample.json}", "{old-link.txt}", "--force"},
                                 0,
                                 "",
                                 "old.txt",
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Qmr, ImportWrittenThroughALinkIsADocument) {
    WriteFile("old.qmr", "old");
    fs::create_symlink(Path("old.qmr"), Path("link.qmr"));
    // Needs --force because the link leads to a file that already exists.
    ASSERT_EQ(Run({"import", Path("sample.json"), Path("link.qmr"), "--force"}).code, 0);
    // The link must survive and its target must hold the document, which is why the check below
    // names old.qmr and not the link.
    EXPECT_TRUE(fs::is_symlink(Path("link.qmr")));
    EXPECT_EQ(Run({"check", Path("old.qmr")}).code, 0);
}

TEST_F(Qmr, DashIsTheStandardInputAndOutput) {
    // The JSON that the first "-" reads; the second sends the finished document to the standard
    // output.
    input_ = ReadFile("sample.json");
    const Result imported = Run({"import", "-", "-"});
    ASSERT_EQ(imported.code, 0) << imported.err;
    // The report goes to the error output, because one more line among the document's bytes would
    // spoil it for whoever reads the pipe.
    EXPECT_THAT(imported.err, HasSubstr("to the standard output"));
    WriteFile("piped.qmr", imported.out);
    // The piped bytes, written to a file, must export the same JSON as the sample, and "-o -" must
    // match an export without -o.
    EXPECT_EQ(Run({"export", Path("piped.qmr"), "-o", "-"}).out,
              Run({"export", Path("doc.qmr")}).out);
    // A relative path, so this looks in the working directory, where a "-" taken for a file name
    // would have left a file.
    EXPECT_FALSE(fs::exists("-"));
}

class UnwrittenOutput : public Qmr,
                        public ::testing::WithParamInterface<std::vector<std::string>> {};

// Output that cannot be written is a failure, whatever the command.
TEST_P(UnwrittenOutput, FailsTheCommand) {
    std::vector<std::string> arguments = GetParam();
    for (std::string& argument : arguments) {
        // Only an exact "{doc}" is replaced; the help and version cases have none and run
        // unchanged.
        argument = argument == "{doc}" ? Path("doc.qmr") : argument;
    }
    // Makes the standard output refuse what the command writes, while the error output still works
    // and carries the message.
    output_fails_ = true;
    const Result result = Run(arguments);
    // Without this code a script would take a cut-off or empty result for a complete one.
    EXPECT_EQ(result.code, 2);
    EXPECT_THAT(result.err, HasSubstr("cannot write to the standard output"));
}

// Includes help and version, which need no document but have to report lost output as well. No
// name function is given, so the cases are numbered by their position in this list.
INSTANTIATE_TEST_SUITE_P(Commands, UnwrittenOutput,
                         ::testing::Values(std::vector<std::string>{"list", "{doc}"},
                                           std::vector<std::string>{"search", "{doc}", "soup"},
                                           std::vector<std::string>{"info", "{doc}"},
                                           std::vector<std::string>{"show", "{doc}", "1"},
                                           std::vector<std::string>{"export", "{doc}"},
                                           std::vector<std::string>{"--help"},
                                           std::vector<std::string>{"--version"},
                                           std::vector<std::string>{"list", "--help"}));

}  // namespace
}  // namespace qm::cli
