/*
 * Checks that qmr is accurate about input it cannot use and about documents with odd topics. Two
 * parameterised tests put one kind of file in front of several commands and expect the same
 * wording from each. The remaining tests count topics and articles where topic names are shared or
 * missing, and use the standard input in place of a file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "qmr_fixture.h"

namespace qm::cli {
namespace {

using ::testing::HasSubstr;
using testing::Qmr;
using testing::Result;
namespace fs = std::filesystem;

// The name serves twice, as the file to open and as part of the test's name; the message is the
// text that follows the path in the error.
struct Unusable {
    const char* name;
    const char* message;
};

void PrintTo(const Unusable& input, std::ostream* os) {
    *os << input.name;
}

class UnusableInput
    : public Qmr,
      public ::testing::WithParamInterface<std::tuple<std::vector<std::string>, Unusable>> {};

// Every command that reads a document says plainly what the file is
// instead, with the failure status, check included.
TEST_P(UnusableInput, IsNamedForWhatItIs) {
    fs::create_directory(Path("folder"));
    WriteFile("empty", "");
    WriteFile("notes.txt", "Shopping: bread, milk\n");
    const auto& [command, input] = GetParam();
    std::vector<std::string> arguments = command;
    // The document comes right after the command name, so show with 1 becomes show, the path, 1.
    arguments.insert(arguments.begin() + 1, Path(input.name));
    const Result result = Run(arguments);
    EXPECT_EQ(result.code, 2) << result.err;
    EXPECT_THAT(result.err, HasSubstr(Path(input.name) + " " + input.message));
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableInput,
    ::testing::Combine(
        ::testing::Values(std::vector<std::string>{"check"}, std::vector<std::string>{"list"},
                          std::vector<std::string>{"info"}, std::vector<std::string>{"export"},
                          std::vector<std::string>{"show", "1"},
                          std::vector<std::string>{"add-topic", "New"}),
        ::testing::Values(Unusable{"folder", "is a directory"}, Unusable{"empty", "is empty"},
                          Unusable{"notes.txt", "is not a Quillmere document"})),
    [](const auto& info) {
        std::string name = std::get<0>(info.param).front() + "_" + std::get<1>(info.param).name;
        // Test names may hold only letters, digits and underscores: add-topic with notes.txt
        // becomes add_topic_notes_txt.
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

class WrongPassword : public Qmr, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(WrongPassword, GetsTheSameHintEverywhere) {
    WriteEnciphered("secret.qmr", "right");
    const std::string before = ReadFile("secret.qmr");
    password_ = "wrong";
    std::vector<std::string> arguments = GetParam();
    arguments.insert(arguments.begin() + 1, Path("secret.qmr"));
    const Result result = Run(arguments);
    EXPECT_NE(result.code, 0);
    EXPECT_THAT(result.err + result.out, HasSubstr("Is the password right?"));
    // With the right password delete-article would change the file; with a wrong one every byte
    // must stay as it was.
    EXPECT_EQ(ReadFile("secret.qmr"), before);
}

INSTANTIATE_TEST_SUITE_P(Commands, WrongPassword,
                         ::testing::Values(std::vector<std::string>{"check"},
                                           std::vector<std::string>{"list"},
                                           std::vector<std::string>{"info"},
                                           std::vector<std::string>{"export"},
                                           std::vector<std::string>{"search", "x"},
                                           std::vector<std::string>{"delete-article", "1"}));

// Two topics of one name and two articles whose topic is gone: allowed by
// the format, so warnings, and each article shown once.
class SharedAndMissingTopics : public Qmr {
protected:
    void SetUp() override {
        // The base class creates the directory that WriteFile needs, so it goes first.
        Qmr::SetUp();
        // Without ids in the input, records are numbered in their order here: the Twin topics get
        // 1 and 3, Solo gets 2, and the articles run from 1 for Shared to 4 for Alone.
        WriteFile("odd.json", R"({"topics":[{"category":"Twin"},{"category":"Solo"},
            {"category":"Twin","language":"en"}],
          "articles":[{"category":"Twin","title":"Shared"},{"category":"Gone","title":"Lost one"},
            {"category":"Gone","title":"Lost two"},{"category":"Solo","title":"Alone"}]})");
        ASSERT_EQ(Run({"import", Path("odd.json"), Path("odd.qmr")}).code, 0);
    }
};

TEST_F(SharedAndMissingTopics, CheckWarnsButPasses) {
    const Result result = Run({"check", Path("odd.qmr")});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out,
              "warning: 2 topics are named 'Twin' (ids 1, 3); they share their articles\n"
              "warning: 2 articles belong to no topic (ids 2, 3); the program does not show "
              "them, 'qmr move-article' gives them one\n");
    // The warnings are on the standard output and the summary on the error output; its 2 counts
    // warnings, not the records they name.
    EXPECT_THAT(result.err, HasSubstr("no problems found, 2 warnings"));
}

TEST_F(SharedAndMissingTopics, ListCountsEveryArticleOnce) {
    // The rows are in order of name, so Solo comes before Twin. The first Twin takes the shared
    // article and the second shows 0, so that 1 + 1 + 0 + 2 gives the four articles imported.
    EXPECT_EQ(Run({"list", Path("odd.qmr")}).out,
              "2\tSolo\t1\n1\tTwin\t1\n3\tTwin\t0\n-\t(articles without a topic)\t2\n");
    EXPECT_EQ(Run({"list", Path("odd.qmr"), "--without-topic"}).out,
              "2\tGone\tLost one\n3\tGone\tLost two\n");
}

TEST_F(SharedAndMissingTopics, ExportsShowEachArticleOnce) {
    for (const char* format : {"text", "markdown", "html"}) {
        const std::string out = Run({"export", Path("odd.qmr"), "--format", format}).out;
        for (const char* title : {"Shared", "Lost one", "Lost two", "Alone"}) {
            const std::size_t first = out.find(title);
            EXPECT_NE(first, std::string::npos) << format << ": " << title;
            // The second search starts one past the first hit, so a title repeated in a list of
            // contents would fail too.
            EXPECT_EQ(out.find(title, first + 1), std::string::npos) << format << ": " << title;
        }
    }
}

TEST_F(Qmr, ReadsADocumentFromTheStandardInput) {
    input_ = ReadFile("doc.qmr");
    EXPECT_EQ(Run({"list", "-"}).out, Run({"list", Path("doc.qmr")}).out);
    input_ = "";
    const Result empty = Run({"info", "-"});
    EXPECT_EQ(empty.code, 2);
    EXPECT_THAT(empty.err, HasSubstr("the standard input is empty"));
    // Each Run reads input_ afresh, so it must hold a sound document again for the refusal to be
    // about the change and not about empty input.
    input_ = ReadFile("doc.qmr");
    const Result change = Run({"add-topic", "-", "New"});
    EXPECT_EQ(change.code, 2);
    EXPECT_THAT(change.err, HasSubstr("only a document file can be changed"));
}

}  // namespace
}  // namespace qm::cli
