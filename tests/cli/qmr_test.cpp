/*
 * Drives the qmr commands from argument list to exit code and output, starting from the document
 * the fixture imports. Round trips between JSON and the document format are compared as text,
 * damaged, enciphered and unencodable inputs must be refused, and a table of cases covers argument
 * parsing, listing, searching and exporting. Expected ids follow the order of the sample: News is
 * topic 1, Recipes topic 2, and the articles are 1 to 3. Exit code 0 stands for success, 1 for a
 * search or topic name that finds nothing, 2 for a refusal.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "qmr_fixture.h"

namespace qm::cli {
namespace {

using ::testing::HasSubstr;
using testing::kSampleJson;
using testing::Qmr;
using testing::Result;
namespace fs = std::filesystem;

// The JSON text without its ids, so that documents can be compared by what
// they store.
std::string WithoutIds(const std::string& json) {
    // The ordered type keeps the keys as they stand in the text, so a change in their order still
    // counts as a difference, while writing both sides anew evens out white space and escapes.
    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(json);
    for (auto& [name, records] : parsed.items()) {
        for (auto& record : records) {
            record.erase("id");
        }
    }
    return parsed.dump(2);
}

TEST_F(Qmr, ImportThenExportReproducesTheInput) {
    const Result exported = Run({"export", Path("doc.qmr")});
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(WithoutIds(exported.out), WithoutIds(kSampleJson));
}

TEST_F(Qmr, ExportImportExportIsIdentical) {
    ASSERT_EQ(Run({"export", Path("doc.qmr"), "-o", Path("first.json")}).code, 0);
    ASSERT_EQ(Run({"import", Path("first.json"), Path("second.qmr")}).code, 0);
    // The second export names the format and the first relies on the default, so equal files also
    // show that JSON is the default.
    ASSERT_EQ(Run({"export", Path("second.qmr"), "--format=json", "-o", Path("second.json")}).code,
              0);
    // ReadFile gives an empty string for a missing file, so without this two absent files would
    // pass as identical.
    EXPECT_FALSE(ReadFile("first.json").empty());
    EXPECT_EQ(ReadFile("second.json"), ReadFile("first.json"));
}

TEST_F(Qmr, TextWithoutBodyIsStoredAsRichText) {
    WriteFile("text.json",
              R"({"topics":[{"category":"T"}],"articles":[{"category":"T","text":"one\ntwo"}]})");
    ASSERT_EQ(Run({"import", Path("text.json"), Path("text.qmr")}).code, 0);
    const auto exported = nlohmann::json::parse(Run({"export", Path("text.qmr")}).out);
    const auto& article = exported.at("articles").at(0);
    EXPECT_THAT(article.at("body").get<std::string>(), ::testing::StartsWith("{\\rtf1"));
    // The input has no newline after its last line; the exported text has one because it is
    // rendered from the stored body, not kept from the input.
    EXPECT_EQ(article.at("text"), "one\ntwo\n");
}

TEST_F(Qmr, UnencodableTextIsRefusedAndNothingIsWritten) {
    WriteFile("bad.json", R"({"topics":[{"category":"T"}],
        "articles":[{"category":"T","title":"ok"},{"category":"T","title":"\u4e2d"}]})");
    const Result result = Run({"import", Path("bad.json"), Path("bad.qmr")});
    EXPECT_EQ(result.code, 2);
    // Articles count from 1, and the position is the opening brace of the second one: 8 blanks, 12
    // characters for the articles key with its colon and bracket, 29 for the first article and a
    // comma take up columns 1 to 50.
    EXPECT_THAT(
        result.err,
        HasSubstr("article 2 (line 2, column 51): title: character U+4E2D cannot be stored"));
    // The first article could be stored, yet no document holding it alone may appear.
    EXPECT_FALSE(fs::exists(Path("bad.qmr")));
}

TEST_F(Qmr, ImportKeepsAnExistingDocumentUnlessForced) {
    const std::string before = ReadFile("doc.qmr");
    WriteFile("empty.json", "{}");
    // An empty object is valid input for a document without topics, so only the existing target
    // can cause this refusal; the forced run below succeeds with the same file.
    EXPECT_EQ(Run({"import", Path("empty.json"), Path("doc.qmr")}).code, 2);
    EXPECT_EQ(ReadFile("doc.qmr"), before);
    EXPECT_EQ(Run({"import", Path("empty.json"), Path("doc.qmr"), "--force"}).code, 0);
    EXPECT_EQ(Run({"list", Path("doc.qmr")}).out, "");
}

TEST_F(Qmr, EncipheredDocumentsAskForThePasswordOnlyThen) {
    Run({"list", Path("doc.qmr")});
    EXPECT_EQ(password_requests_, 0);

    WriteEnciphered("secret.qmr", "open sesame");
    password_ = "open sesame";
    const Result opened = Run({"list", Path("secret.qmr")});
    EXPECT_EQ(opened.code, 0) << opened.err;
    EXPECT_EQ(opened.out, "1\tNews\t2\n2\tRecipes\t1\n");
    // The counter runs on from the check above, so 1 means no request for the plain document and a
    // single one for the enciphered.
    EXPECT_EQ(password_requests_, 1);

    password_ = "wrong";
    const Result refused = Run({"list", Path("secret.qmr")});
    EXPECT_EQ(refused.code, 2);
    EXPECT_THAT(refused.err, HasSubstr("password"));
}

TEST_F(Qmr, DamagedDocumentIsReportedNotTrusted) {
    std::string bytes = ReadFile("doc.qmr");
    WriteFile("short.qmr", bytes.substr(0, bytes.size() / 2));
    for (const char* command : {"list", "export", "info"}) {
        const Result result = Run({command, Path("short.qmr")});
        EXPECT_EQ(result.code, 2) << command;
        EXPECT_THAT(result.err, ::testing::StartsWith(std::string("qmr ") + command + ": "));
        // Nothing may be printed before the damage is noticed, or a script could take the first
        // lines for a whole result.
        EXPECT_EQ(result.out, "") << command;
    }
    EXPECT_NE(Run({"check", Path("short.qmr")}).code, 0);
}

// One row of the table below. The two outputs are matched differently: an empty out demands that
// nothing is printed, while an empty err matches any error output, since every string contains the
// empty one.
struct CommandCase {
    const char* name;
    std::vector<std::string> arguments;
    int code;
    const char* out;  // expected in full when not null
    const char* err;  // expected as part of the error output
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case;
// otherwise it would dump the struct's bytes. It must stay in the namespace of the type.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class QmrCommand : public Qmr, public ::testing::WithParamInterface<CommandCase> {};

// "{doc}" and "{json}" stand for the sample document and its JSON,
// "{missing}" for a file that does not exist.
TEST_P(QmrCommand, ExitsAndPrintsAsExpected) {
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments) {
        for (const auto& [placeholder, name] :
             {std::pair{"{doc}", "doc.qmr"}, std::pair{"{json}", "sample.json"},
              std::pair{"{missing}", "missing.qmr"}}) {
            // Only a whole argument is replaced; a placeholder after an equals sign, as in
            // --topic={doc}, would reach the command unchanged.
            if (argument == placeholder) {
                argument = Path(name);
            }
        }
    }
    const Result result = Run(arguments);
    EXPECT_EQ(result.code, GetParam().code) << result.err;
    if (GetParam().out != nullptr) {
        EXPECT_EQ(result.out, GetParam().out);
    }
    EXPECT_THAT(result.err, HasSubstr(GetParam().err));
}

// The search cases bring out the rules in pairs: coffee stands only in a body, so the title search
// ends with 1 and --body finds it, whatever the case of the letters. In the text export the
// underline has one dash per character, not per byte: the first title has 12 characters in 15
// bytes and gets 12 dashes. The function at the end supplies the test names, which must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, QmrCommand,
    ::testing::Values(
        CommandCase{"NoArguments", {}, 2, "", "Usage: qmr"},
        CommandCase{"Version", {"--version"}, 0, "qmr " QM_TEST_VERSION "\n", ""},
        CommandCase{"UnknownCommand", {"frobnicate"}, 2, "", "unknown command 'frobnicate'"},
        CommandCase{"MissingFile", {"list"}, 2, "", "expected FILE, got 0 arguments"},
        CommandCase{"UnknownOption", {"list", "{doc}", "--all"}, 2, "", "unknown option --all"},
        CommandCase{"OptionWithoutValue", {"list", "{doc}", "--topic"}, 2, "", "needs a value"},
        CommandCase{"UnknownFormat", {"export", "{doc}", "--format", "pdf"}, 2, "", "'pdf'"},
        CommandCase{"ExportOverTheDocument",
                    {"export", "{doc}", "-o", "{doc}"},
                    2,
                    "",
                    "is the input itself"},
        CommandCase{"EmptySearchTerm", {"search", "{doc}", ""}, 2, "", "search term is empty"},
        CommandCase{"FileMissing", {"list", "{missing}"}, 2, "", "qmr list: "},
        CommandCase{"NotADocument", {"list", "{json}"}, 2, "", "qmr list: "},
        CommandCase{
            "ImportFileMissing", {"import", "{missing}", "{missing}"}, 2, "", "cannot open"},
        CommandCase{"ListTopics", {"list", "{doc}"}, 0, "1\tNews\t2\n2\tRecipes\t1\n", ""},
        CommandCase{"ListOneTopic",
                    {"list", "--topic", "News", "{doc}"},
                    0,
                    "1\tCaf\xC3\xA9 opens \xE2\x82\xAC\n2\tFirst Story\n",
                    ""},
        CommandCase{"ListTopicNamesAreExact",
                    {"list", "{doc}", "--topic=news"},
                    1,
                    "",
                    "no topic named 'news'"},
        CommandCase{"SearchTitles",
                    {"search", "{doc}", "CAF\xC3\x89"},
                    0,
                    "1\tNews\tCaf\xC3\xA9 opens \xE2\x82\xAC\n",
                    ""},
        CommandCase{"NothingMatches", {"search", "{doc}", "coffee"}, 1, "", ""},
        CommandCase{"SearchBodies",
                    {"search", "--body", "{doc}", "COFFEE"},
                    0,
                    "1\tNews\tCaf\xC3\xA9 opens \xE2\x82\xAC\n",
                    ""},
        CommandCase{"SearchBodyAccents",
                    {"search", "{doc}", "--body", "\xC3\x89T\xC3\x89"},
                    0,
                    "1\tNews\tCaf\xC3\xA9 opens \xE2\x82\xAC\n",
                    ""},
        CommandCase{"SearchWithoutAccents",
                    {"search", "{doc}", "CAFE"},
                    0,
                    "1\tNews\tCaf\xC3\xA9 opens \xE2\x82\xAC\n",
                    ""},
        CommandCase{"FormatAlias", {"export", "{doc}", "--format", "md"}, 0, nullptr, ""},
        CommandCase{"HelpForOneCommand", {"help", "list"}, 0, nullptr, ""},
        CommandCase{"HelpForNoCommand", {"help", "frobnicate"}, 2, "", "unknown command"},
        CommandCase{"VersionTakesNoArguments", {"--version", "extra"}, 2, "", "takes no arguments"},
        CommandCase{"CheckSound", {"check", "{doc}"}, 0, "", "no problems found"},
        CommandCase{"ExportText",
                    {"export", "{doc}", "--format", "text"},
                    0,
                    "News\n====\n\n"
                    "Caf\xC3\xA9 opens \xE2\x82\xAC\n------------\n\n"
                    "Strong coffee\nBitter \xC3\xA9t\xC3\xA9\n\n"
                    "First Story\n-----------\n\n"
                    "Source: Daily\nURL: http://example.com/a\n\n"
                    "Plain body\xC2\x81\n\n"
                    "Recipes\n=======\n\n"
                    "Soup\n----\n\n",
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Qmr, HelpOfEveryCommandNamesItsArgumentsAndOptions) {
    const Result top = Run({"--help"});
    EXPECT_EQ(top.code, 0);
    for (const char* command : {"info", "check", "list", "search", "export", "import"}) {
        // The two blanks before and the blank after the name pin it to the command list, not to a
        // mention in running text.
        EXPECT_THAT(top.out, HasSubstr(std::string("  ") + command + " "));
        const Result help = Run({command, "--help"});
        EXPECT_EQ(help.code, 0) << command;
        EXPECT_THAT(help.out, HasSubstr(std::string("Usage: qmr ") + command));
        EXPECT_THAT(help.out, HasSubstr("--help"));
    }
    EXPECT_THAT(Run({"export", "-h"}).out, HasSubstr("--format FORMAT"));
    EXPECT_THAT(Run({"list", "--help"}).out, HasSubstr("--topic NAME"));
}

TEST_F(Qmr, InfoDescribesTheContainerAndTables) {
    const Result result = Run({"info", Path("doc.qmr")});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("compressed: yes"));
    EXPECT_THAT(result.out, HasSubstr("enciphered: no"));
    EXPECT_THAT(result.out, HasSubstr("stream index:"));
    EXPECT_THAT(result.out, HasSubstr("stream main:"));
    EXPECT_THAT(result.out, HasSubstr("2 records"));
    EXPECT_THAT(result.out, HasSubstr("3 records"));
}

}  // namespace
}  // namespace qm::cli
