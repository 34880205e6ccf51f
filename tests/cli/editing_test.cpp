/*
 * Runs the commands that change a document and reads the results back through other commands,
 * mainly export, show and check. The long session test keeps a map of the expected records,
 * changes it alongside each edit and compares the whole map, so damage to a neighbouring record is
 * noticed as well. Another test repeats the same edits through the document core and compares the
 * stored tables byte for byte. The rest cover enciphered documents, file permissions and refusals,
 * where the file must stay as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "container/memory_stream.h"
#include "container/stream_collection.h"
#include "document/article_body.h"
#include "document/document_core.h"
#include "document/document_file.h"
#include "document/document_schema.h"
#include "document/standalone_document.h"
#include "qmr_fixture.h"
#include "table/field.h"

namespace qm::cli {
namespace {

using ::testing::HasSubstr;
using testing::Qmr;
using testing::Result;
using ::testing::StartsWith;
using Json = nlohmann::ordered_json;

class Editing : public Qmr {
protected:
    // Every step must leave a document the checker accepts.
    Result Edit(const std::vector<std::string>& arguments) {
        // The check below runs even when the command failed, and it looks at doc.qmr whatever
        // document the arguments name.
        const Result result = Run(arguments);
        const Result check = Run({"check", Path("doc.qmr")});
        EXPECT_EQ(check.code, 0) << "after " << arguments.front() << ": " << check.out;
        return result;
    }

    // The exported records by id, without the rendered text.
    std::map<int, Json> Records(const char* kind, const std::string& file = "doc.qmr") {
        const Result exported = Run({"export", Path(file)});
        EXPECT_EQ(exported.code, 0) << exported.err;
        // Keyed by id, so comparisons do not depend on the order of the export. Two records with
        // the same id would collapse into one and show up as a wrong size.
        std::map<int, Json> records;
        const Json parsed = Json::parse(exported.out);
        // Each record is a copy, so erasing its text leaves the parsed export alone.
        for (Json record : parsed.at(kind)) {
            record.erase("text");
            records[record.at("id").get<int>()] = record;
        }
        return records;
    }

    std::map<int, Json> Articles() { return Records("articles"); }

    static Json Article(const char* category, const char* source, const char* url,
                        const char* title, const std::string& body) {
        // The order of these assignments matters: ordered_json compares objects member by member
        // in sequence, so the keys must be added in the order the export writes them.
        Json record = Json::object();
        record["category"] = category;
        record["source"] = source;
        record["url"] = url;
        record["title"] = title;
        record["body"] = body;
        return record;
    }

    static Json WithoutId(Json record) {
        record.erase("id");
        return record;
    }

    void Import(const std::string& json, const std::string& document) {
        // A failed ASSERT here ends only this helper; the test that called it goes on.
        const Result result = Run({"import", Path(json), Path(document)});
        ASSERT_EQ(result.code, 0) << result.err;
    }

    // The document's table images without what depends on the history of
    // flushes rather than on the changes made: each file's change counter,
    // its header-changed byte and the data file's write time.
    std::vector<std::string> Streams(const std::string& document) const {
        container::TStreamCollection collection;
        collection.LoadCollectionFile(dir_ / document);
        std::vector<std::string> images;
        // This order fixes the numbers in the comparison's failure message: image 0 is "index" and
        // image 1 is "main".
        for (const char* name : {"index", "main"}) {
            container::TMemoryStream stream;
            collection.FetchStream(name, stream);
            std::string image(stream.Bytes().begin(), stream.Bytes().end());
            // The data, index and (for articles) blob file, each behind its
            // 32-bit length.
            const std::vector<std::size_t> changed_flags =
                name == std::string("main") ? std::vector<std::size_t>{111, 3979, 17}
                                            : std::vector<std::size_t>{111, 3979};
            // The first file starts behind its own length, hence 4. Each offset in the list counts
            // from the start of the file it belongs to, not from the start of the image.
            std::size_t file = 4;
            for (const std::size_t changed_flag : changed_flags) {
                // Replaces four bytes by four zeros, so the image keeps its size and the later
                // offsets stay valid.
                image.replace(file, 4, 4, '\0');
                image[file + changed_flag] = '\0';
                // The flag at 111 marks the data file, which comes first in either image; the
                // write time is blanked there alone.
                if (changed_flag == 111) {
                    image.replace(file + 27, 8, 8, '\0');
                }
                std::uint32_t length = 0;
                // Copied with memcpy because the position in the image need not be aligned for a
                // 32-bit read.
                std::memcpy(&length, image.data() + file - 4, 4);
                // Steps over this file and the next length. With a first file of 1000 bytes, 4
                // becomes 1008: the file ends at 1004 and the next length fills the four bytes
                // from there.
                file += length + 4;
            }
            images.push_back(std::move(image));
        }
        return images;
    }
};

TEST_F(Editing, SessionOfEveryCommandKeepsTheDocumentSound) {
    std::map<int, Json> expected = Articles();
    // The ids expected below rest on this: with three articles in the sample, the new ones become
    // 4, 5 and 6.
    ASSERT_EQ(expected.size(), 3u);

    ASSERT_EQ(Edit({"add-topic", Path("doc.qmr"), "Travel"}).code, 0);
    // Looks the topic up by the id it should have received; at() throws if there is no topic 3.
    EXPECT_EQ(Records("topics").at(3).at("category"), "Travel");

    WriteFile("lisbon.txt", "Trams and tiles.\nCaf\xC3\xA9s everywhere.\n");
    const Result added =
        Edit({"add-article", Path("doc.qmr"), "--topic", "Travel", "--title", "Lisbon", "--source",
              "Guide", "--url", "https://lisbon.example", "--text-file", Path("lisbon.txt")});
    ASSERT_EQ(added.code, 0) << added.err;
    // The command prints the new article's id and nothing else, so a script can pass the output on
    // to the next command.
    EXPECT_EQ(added.out, "4\n");
    // The line under the title has as many signs as the title has letters, six for "Lisbon". The
    // accented letter must come back as the same UTF-8 it was read from.
    EXPECT_EQ(Run({"show", Path("doc.qmr"), "4"}).out,
              "Lisbon\n======\n\nTopic: Travel\nSource: Guide\nURL: https://lisbon.example\n\n"
              "Trams and tiles.\nCaf\xC3\xA9s everywhere.\n\n");

    WriteFile("porto.md", "# Porto\n\nThe *river* and **bridges**.\n\n- port\n- tiles\n");
    ASSERT_EQ(Edit({"add-article", Path("doc.qmr"), "--topic=Travel", "--title=Porto",
                    "--markdown-file", Path("porto.md")})
                  .out,
              "5\n");
    // The heading inside the body comes back as bold text, while the heading at the top is written
    // from the article's title.
    EXPECT_EQ(Run({"show", Path("doc.qmr"), "5", "--format", "markdown"}).out,
              "# Porto\n\nTopic: Travel\n\n**Porto**\n\nThe *river* and **bridges**.\n\n"
              "- port\n- tiles\n\n");

    const std::string rtf = "{\\rtf1\\ansi Sintra \\'e9t\\'e9\\par}";
    // Serves as the standard input, which "-" names as the file to read.
    input_ = rtf;
    ASSERT_EQ(Edit({"add-article", Path("doc.qmr"), "--topic", "Travel", "--title", "Sintra",
                    "--rtf-file", "-"})
                  .out,
              "6\n");
    // Rich text is stored as given: the output has to equal the input, with the escapes for the
    // accented letters unchanged.
    EXPECT_EQ(Run({"show", Path("doc.qmr"), "6", "--format", "rtf"}).out, rtf);

    // Read afresh after the three additions. From here on the map is changed by hand, and the
    // export has to follow it.
    expected = Articles();
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(WithoutId(expected.at(6)), Article("Travel", "", "", "Sintra", rtf));

    // An option given with an empty value clears its field, while options left out leave theirs as
    // they were. Article 4 loses its source but must keep its URL, topic and body.
    ASSERT_EQ(
        Edit({"edit-article", Path("doc.qmr"), "4", "--title", "Lisbon in spring", "--source", ""})
            .code,
        0);
    expected.at(4)["title"] = "Lisbon in spring";
    expected.at(4)["source"] = "";
    EXPECT_EQ(Articles(), expected);

    ASSERT_EQ(Edit({"move-article", Path("doc.qmr"), "5", "News"}).code, 0);
    // Moving changes the category and nothing else; the article keeps its id and its text.
    expected.at(5)["category"] = "News";
    EXPECT_EQ(Articles(), expected);

    ASSERT_EQ(Edit({"delete-article", Path("doc.qmr"), "2"}).code, 0);
    expected.erase(2);
    EXPECT_EQ(Articles(), expected);

    const Result deleted = Edit({"delete-topic", Path("doc.qmr"), "Travel", "--yes"});
    ASSERT_EQ(deleted.code, 0) << deleted.err;
    // Travel received articles 4, 5 and 6, but 5 has since moved to News, so two are left to go
    // with the topic.
    EXPECT_THAT(deleted.err, HasSubstr("2 articles"));
    expected.erase(4);
    expected.erase(6);
    EXPECT_EQ(Articles(), expected);
    // The topic's own record has to go too, not just its articles.
    EXPECT_EQ(Records("topics").count(3), 0u);
    // With --yes the deletion must not ask at all.
    EXPECT_TRUE(questions_.empty());
}

TEST_F(Editing, DeletingATopicAsksFirstUnlessToldYes) {
    answer_ = true;
    ASSERT_EQ(Edit({"delete-topic", Path("doc.qmr"), "News"}).code, 0);
    // Comparing the whole list also demands that the question was asked exactly once.
    EXPECT_EQ(questions_, std::vector<std::string>{"Delete the topic 'News' and its 2 articles?"});
    // Two of the sample's three articles were in News, which leaves one.
    EXPECT_EQ(Articles().size(), 1u);
}

// Every edit reaches the file through the document core's own commands, so
// the result is what the desktop program saves after the same steps.
TEST_F(Editing, SavesWhatTheProgramsCommandsSave) {
    WriteFile("body.txt", "Body text\n");
    // These four commands have to match the steps taken through the core below in kind, order and
    // values, since ids and record positions depend on the sequence.
    ASSERT_EQ(Run({"add-article", Path("doc.qmr"), "--topic", "Recipes", "--title", "Bread",
                   "--text-file", Path("body.txt")})
                  .code,
              0);
    ASSERT_EQ(Run({"edit-article", Path("doc.qmr"), "1", "--title", "Renamed"}).code, 0);
    ASSERT_EQ(Run({"move-article", Path("doc.qmr"), "3", "News"}).code, 0);
    ASSERT_EQ(Run({"delete-article", Path("doc.qmr"), "2"}).code, 0);

    // Starts the second document from the sample's content, before any of the edits above.
    Import("sample.json", "program.qmr");
    {
        document::TStandaloneDocument program;
        document::TDocumentCore& core = program.Core();
        document::OpenDocument(core, Path("program.qmr"));
        // As a click on a topic node, then on an article node.
        const auto select = [&core](const char* topic, int article) {
            table::TEngineTable& topics = core.TableIndex;
            table::TEngineTable& articles = core.TableMain;
            // Both searches start from the first record and stop at the match, or at the end of
            // the table when there is none. The topic cursor is placed first and the article
            // cursor after it.
            topics.First();
            while (!topics.Eof() &&
                   topics.FieldByName(document::kFieldCategory).AsString() != topic)
                topics.Next();
            articles.First();
            // Article 0 means none in particular: the loop does not run and the cursor stays on
            // the first record.
            while (article != 0 && !articles.Eof() &&
                   articles.FieldByName(document::kFieldID).AsInteger() != article)
                articles.Next();
        };
        select("Recipes", 0);
        // Leaves the new record open for changes, so the title and body can be set without a call
        // to Edit; Post then stores it.
        ASSERT_TRUE(core.AddArticle());
        core.TableMain.FieldByName(document::kFieldTitle).SetAsString("Bread");
        // The rich text the command stored, as the editor would write it.
        document::SetArticleBody(core.TableMain,
                                 Run({"show", Path("doc.qmr"), "4", "--format", "rtf"}).out);
        core.TableMain.Post();
        select("News", 1);
        // An existing record, unlike a newly added one, has to be put into edit mode before a
        // field is set.
        core.TableMain.Edit();
        core.TableMain.FieldByName(document::kFieldTitle).SetAsString("Renamed");
        core.TableMain.Post();
        select("Recipes", 3);
        core.MoveArticle("News");
        select("News", 2);
        core.DeleteArticle();
        // Saves inside the block, so the document object is gone before its file is read for the
        // comparison.
        ASSERT_TRUE(core.Save({}));
    }
    const std::vector<std::string> ours = Streams("doc.qmr");
    const std::vector<std::string> program = Streams("program.qmr");
    for (std::size_t i = 0; i < ours.size(); ++i) {
        // Given both ends, mismatch stops at the shorter image. If one is merely a prefix of the
        // other, the position reported is the length of the shorter.
        const auto [mismatch, _] =
            std::mismatch(ours[i].begin(), ours[i].end(), program[i].begin(), program[i].end());
        // Compared inside EXPECT_TRUE so that a failure reports sizes and a position instead of
        // printing both binary images.
        EXPECT_TRUE(ours[i] == program[i])
            << "image " << i << " (of " << ours[i].size() << " and " << program[i].size()
            << " bytes) differs first at " << (mismatch - ours[i].begin());
    }
}

TEST_F(Editing, EncipheredDocumentStaysEncipheredWithItsPassword) {
    WriteEnciphered("secret.qmr", "open sesame");
    password_ = "open sesame";
    ASSERT_EQ(Run({"add-topic", Path("secret.qmr"), "Hidden"}).code, 0);
    // Read from the raw file, because the commands would decipher it and could not show whether
    // the save kept the encipherment.
    EXPECT_EQ(ReadFile("secret.qmr").substr(0, 2), "&*");
    EXPECT_THAT(Run({"list", Path("secret.qmr")}).out, HasSubstr("Hidden"));
    password_ = "wrong";
    EXPECT_EQ(Run({"list", Path("secret.qmr")}).code, 2);
}

TEST_F(Editing, ImportCanEncipher) {
    password_ = "new secret";
    ASSERT_EQ(Run({"import", Path("sample.json"), Path("secret.qmr"), "--encipher"}).code, 0);
    EXPECT_THAT(Run({"info", Path("secret.qmr")}).out, HasSubstr("enciphered: yes"));
    // With the right password the enciphered document exports exactly what the plain sample does.
    EXPECT_EQ(Run({"export", Path("secret.qmr")}).out, Run({"export", Path("doc.qmr")}).out);
    password_ = "";
    const Result empty = Run({"import", Path("sample.json"), Path("empty.qmr"), "--encipher"});
    EXPECT_EQ(empty.code, 2);
    EXPECT_THAT(empty.err, HasSubstr("password is empty"));
}

TEST_F(Editing, ReplacedFileKeepsItsPermissions) {
    // Saving replaces the file, so a private mode survives only if it is carried over to the new
    // one; default permissions could let other users read it.
    ASSERT_EQ(::chmod(Path("doc.qmr").c_str(), 0600), 0);
    ASSERT_EQ(Run({"add-topic", Path("doc.qmr"), "Private"}).code, 0);
    struct stat status {};
    ASSERT_EQ(::stat(Path("doc.qmr").c_str(), &status), 0);
    // The mask drops the file type, which st_mode holds along with the permissions.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

struct RefusalCase {
    const char* name;
    // The second element must be the document, since the test reads that file before and after the
    // command.
    std::vector<std::string> arguments;
    // 1 when the named topic or article does not exist or the deletion is declined, 2 for the
    // other refusals here.
    int code;
    // A part of the message is enough, so the cases do not depend on its full wording.
    const char* err;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

// Editing is already a test fixture, so the parameter comes from WithParamInterface; TestWithParam
// would add a second Test base.
class Refusal : public Editing, public ::testing::WithParamInterface<RefusalCase> {};

// "{doc}" stands for the sample document; files the cases name exist: a
// document whose two topics share a name, a damaged copy, a file that is
// not RTF and one that is not UTF-8.
TEST_P(Refusal, SaysWhyAndLeavesTheFileAsItWas) {
    WriteFile("dup.json", R"({"topics":[{"category":"Twin"},{"category":"Twin"}]})");
    Import("dup.json", "dup.qmr");
    const std::string sound = ReadFile("doc.qmr");
    // Cutting off the last nine bytes makes the damaged copy from a file that was sound.
    WriteFile("damaged.qmr", sound.substr(0, sound.size() - 9));
    WriteFile("plain.txt", "no rich text here");
    // A lone E9 byte is é in Latin-1 but an unfinished sequence in UTF-8.
    WriteFile("latin1.txt", "caf\xE9");
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments) {
        // Turns "{plain.txt}" into the full path of plain.txt and leaves other arguments alone.
        // "{none.txt}" becomes a path as well, but no such file is written, which is what its case
        // needs.
        if (argument.starts_with("{") && argument.ends_with("}")) {
            argument = Path(argument.substr(1, argument.size() - 2));
        }
    }
    const std::string document = arguments.at(1);
    // ReadFile takes a name within the test's folder, so the path is cut behind its last slash:
    // "/some/folder/doc.qmr" gives "doc.qmr".
    const std::string before = ReadFile(document.substr(document.rfind('/') + 1));
    const Result result = Run(arguments);
    EXPECT_EQ(result.code, GetParam().code) << result.err;
    EXPECT_THAT(result.err, HasSubstr(GetParam().err));
    EXPECT_EQ(ReadFile(document.substr(document.rfind('/') + 1)), before);
    // A refusal writes to the error output alone, so a script reading the normal output never
    // mistakes it for a result.
    EXPECT_EQ(result.out, "");
}

// One character more than a title may have.
const std::string kLongTitle(251, 'x');

// The length cases sit one past the limit, 51 for a topic name and 251 for a title. "1x" checks
// that an id is read to its end, since stopping at the first non-digit would edit article 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(
        RefusalCase{"TopicExists", {"add-topic", "{doc.qmr}", "News"}, 2, "already a topic"},
        RefusalCase{"TopicNameTooLong",
                    {"add-topic", "{doc.qmr}", std::string(51, 't')},
                    2,
                    "51 characters, at most 50"},
        RefusalCase{"TopicNameUnencodable",
                    {"add-topic", "{doc.qmr}", "\xE4\xB8\xAD"},
                    2,
                    "character U+4E2D cannot be stored"},
        RefusalCase{"TopicNameEmpty", {"add-topic", "{doc.qmr}", ""}, 2, "topic name is empty"},
        RefusalCase{"AddToMissingTopic",
                    {"add-article", "{doc.qmr}", "--topic", "Nope", "--title", "T"},
                    1,
                    "no topic named 'Nope'"},
        RefusalCase{"AddWithoutTitle",
                    {"add-article", "{doc.qmr}", "--topic", "News"},
                    2,
                    "--title is needed"},
        RefusalCase{"TitleTooLong",
                    {"add-article", "{doc.qmr}", "--topic", "News", "--title", kLongTitle},
                    2,
                    "--title: 251 characters, at most 250"},
        RefusalCase{"BodyNotRtf",
                    {"add-article", "{doc.qmr}", "--topic", "News", "--title", "T", "--rtf-file",
                     "{plain.txt}"},
                    2,
                    "is not RTF"},
        RefusalCase{"BodyNotUtf8",
                    {"edit-article", "{doc.qmr}", "1", "--text-file", "{latin1.txt}"},
                    2,
                    "is not UTF-8 text"},
        RefusalCase{"TwoBodies",
                    {"edit-article", "{doc.qmr}", "1", "--text-file", "{plain.txt}",
                     "--markdown-file", "{plain.txt}"},
                    2,
                    "choose one"},
        RefusalCase{"MissingBodyFile",
                    {"edit-article", "{doc.qmr}", "1", "--text-file", "{none.txt}"},
                    2,
                    "cannot open"},
        RefusalCase{"EditUnknownId",
                    {"edit-article", "{doc.qmr}", "99", "--title", "T"},
                    1,
                    "no article with id 99"},
        RefusalCase{
            "EditBadId", {"edit-article", "{doc.qmr}", "1x", "--title", "T"}, 2, "not a record id"},
        RefusalCase{"EditNothing", {"edit-article", "{doc.qmr}", "1"}, 2, "nothing to change"},
        RefusalCase{"UrlUnencodable",
                    {"edit-article", "{doc.qmr}", "1", "--url", "http://\xE4\xB8\xAD"},
                    2,
                    "--url: character U+4E2D"},
        RefusalCase{"MoveToMissingTopic",
                    {"move-article", "{doc.qmr}", "1", "Nope"},
                    1,
                    "no topic named 'Nope'"},
        RefusalCase{
            "MoveUnknownId", {"move-article", "{doc.qmr}", "7", "News"}, 1, "no article with id 7"},
        RefusalCase{"ZeroIsNoId", {"delete-article", "{doc.qmr}", "0"}, 2, "not a record id"},
        RefusalCase{"DeleteMissingTopic",
                    {"delete-topic", "{doc.qmr}", "Nope", "--yes"},
                    1,
                    "no topic named"},
        RefusalCase{
            "DeleteTopicDeclined", {"delete-topic", "{doc.qmr}", "News"}, 1, "nothing was deleted"},
        RefusalCase{"DeleteSharedTopicName",
                    {"delete-topic", "{dup.qmr}", "Twin", "--yes"},
                    2,
                    "2 topics are named 'Twin'"},
        RefusalCase{"DamagedDocument", {"add-topic", "{damaged.qmr}", "New"}, 2, "damaged.qmr"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm::cli
