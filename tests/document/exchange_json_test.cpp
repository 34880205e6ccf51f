/*
 * Checks the exchange of document contents as JSON in both directions. Stored text has one byte
 * per character and leaves as UTF-8; import turns each character back into its byte and refuses
 * field text that has none. Sample contents are exported and then either examined with the JSON
 * parser or imported again, while short handwritten texts exercise import alone. The refusals are
 * a table of inputs, each paired with a piece of the message expected for it.
 */
#include "document/exchange_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "document/json.h"
#include "richtext/plain_text.h"
#include "richtext/reader.h"

namespace qm::document {
namespace {

using ::testing::HasSubstr;

using TopicTuple = std::tuple<std::string, std::string>;
using ArticleTuple =
    std::tuple<std::string, std::string, std::string, std::string, std::optional<std::string>>;

// Turns records into standard tuples, which compare member by member and which GoogleTest prints
// value by value when a check fails. The order of the values must follow TopicTuple.
std::vector<TopicTuple> Tuples(const std::vector<TopicValues>& topics) {
    std::vector<TopicTuple> tuples;
    for (const TopicValues& t : topics) {
        tuples.emplace_back(t.Category, t.Language);
    }
    return tuples;
}

// The body stays optional here, so an article without a body does not compare equal to one whose
// body is an empty string.
std::vector<ArticleTuple> Tuples(const std::vector<ArticleValues>& articles) {
    std::vector<ArticleTuple> tuples;
    for (const ArticleValues& a : articles) {
        tuples.emplace_back(a.Category, a.Source, a.SourceURL, a.Title, a.Item);
    }
    return tuples;
}

// The bytes from `first` to `last`, inclusive.
std::string Bytes(int first, int last) {
    std::string bytes;
    // The counter is an int because callers pass 255 as the last value: an unsigned char could
    // never exceed it and the loop would not end.
    for (int b = first; b <= last; ++b) {
        bytes += static_cast<char>(b);
    }
    return bytes;
}

DocumentContents Sample() {
    DocumentContents contents;
    // Between them the fields of the second article hold every byte a field
    // can hold, each within its size; its body holds every byte.
    contents.Topics = {{"Caf\xE9 \x80", "fr"}, {Bytes(1, 50), ""}};
    // Byte 0 appears only in the body, since a field cannot hold it. The second article spreads
    // the others over its fields: 1 to 50 in the category (50 bytes), 51 to 150 in the source
    // (100) and 151 to 255 in the title (105).
    contents.Articles = {
        {"Caf\xE9 \x80", "S\x81\x8D\x8F\x90\x9D", "http://x/", "Plain", std::nullopt},
        {Bytes(1, 50), Bytes(51, 150), "", Bytes(151, 255), Bytes(0, 255)},
        {"Caf\xE9 \x80", "", "", "Rich", std::string("{\\rtf1\\ansi Hello\\par World\\par}")},
    };
    return contents;
}

TEST(ExchangeJson, ExportDecodesStoredBytesAndAddsPlainText) {
    const JsonValue json = ParseJson(ExportJson(Sample()));
    const auto& topic = json.Find("topics")->AsArray().at(0);
    // Ids are positions counted from 1, so the article at index 2 below has id 3.
    EXPECT_EQ(topic.Find("id")->AsNumber(), 1);
    // Byte E9 is U+00E9, written C3 A9 in UTF-8, and byte 80 is the euro sign U+20AC, written E2
    // 82 AC.
    EXPECT_EQ(topic.Find("category")->AsString(), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(topic.Find("language")->AsString(), "fr");

    const auto& articles = json.Find("articles")->AsArray();
    ASSERT_EQ(articles.size(), 3u);
    EXPECT_EQ(articles[0].Find("id")->AsNumber(), 1);
    // Windows-1252 assigns no character to these five bytes. Each leaves as the code point of the
    // same number, 81 as U+0081 or C2 81, so that import can restore it.
    EXPECT_EQ(articles[0].Find("source")->AsString(), "S\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
    EXPECT_EQ(articles[0].Find("url")->AsString(), "http://x/");
    // A missing body is exported as an empty string, not as null or an absent member.
    EXPECT_EQ(articles[0].Find("body")->AsString(), "");
    EXPECT_EQ(articles[0].Find("text")->AsString(), "");
    EXPECT_EQ(articles[2].Find("id")->AsNumber(), 3);
    EXPECT_EQ(articles[2].Find("title")->AsString(), "Rich");
    EXPECT_EQ(articles[2].Find("text")->AsString(), "Hello\nWorld\n");
}

TEST(ExchangeJson, ExportThenImportKeepsEveryByte) {
    const DocumentContents original = Sample();
    // The first article has no body and exports both body and text as empty; import must read that
    // pair as no body again. Comparing the two exports as well covers the ids and the derived
    // plain text.
    const DocumentContents back = ImportJson(ExportJson(original));
    EXPECT_EQ(Tuples(back.Topics), Tuples(original.Topics));
    EXPECT_EQ(Tuples(back.Articles), Tuples(original.Articles));
    EXPECT_EQ(ExportJson(back), ExportJson(original));
}

// An id of the wrong type and an unknown member are both accepted, whereas a wrong type in a
// stored member is refused. A body is left unset when neither body nor text is given.
TEST(ExchangeJson, ImportIgnoresIdsAndTakesMissingMembersAsEmpty) {
    const DocumentContents contents = ImportJson(R"({"topics":[{"id":9,"category":"T"}],
        "articles":[{"id":"not even a number","category":"T","extra":[1,2]}]})");
    ASSERT_EQ(contents.Topics.size(), 1u);
    EXPECT_EQ(Tuples(contents.Topics), std::vector<TopicTuple>{TopicTuple("T", "")});
    EXPECT_EQ(Tuples(contents.Articles),
              std::vector<ArticleTuple>{ArticleTuple("T", "", "", "", std::nullopt)});
    EXPECT_TRUE(ImportJson("{}").Articles.empty());
}

// U+4E2D has no single-byte form and would be refused in a title, but generated RTF can carry it.
// The CR LF pair reads back as one line feed; the tab and the blank line survive.
TEST(ExchangeJson, TextWithoutBodyBecomesRtfThatReadsBackAsTheText) {
    const DocumentContents contents = ImportJson(
        R"({"articles":[{"category":"T","body":"","text":"First line\r\n\tSecond \u4E2D\n\nlast\n"}]})");
    const std::optional<std::string>& item = contents.Articles.at(0).Item;
    ASSERT_TRUE(item.has_value());
    EXPECT_TRUE(richtext::IsRtf(*item));
    EXPECT_EQ(richtext::RenderPlainText(richtext::ReadRtf(*item)),
              "First line\n\tSecond \xE4\xB8\xAD\n\nlast\n");
}

// A body that is not empty wins over the text and need not be RTF. It is converted like a field:
// the euro sign becomes the single byte 80.
TEST(ExchangeJson, BodyIsStoredAsGivenEvenWhenTextDiffers) {
    const DocumentContents contents =
        ImportJson(R"({"articles":[{"category":"T","body":"plain \u20AC","text":"ignored"}]})");
    EXPECT_EQ(contents.Articles.at(0).Item, std::optional<std::string>("plain \x80"));
}

// The JSON is an owned string because some cases are joined at run time, while name and message
// point at literals.
struct RefusalCase {
    const char* name;
    std::string json;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and shows the case by its name in its output.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class ExchangeRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ExchangeRefusal, NamesTheRecordAndMember) {
    // The exception is caught by hand because its message is examined too. An exception of another
    // type is not caught here and fails the test.
    try {
        ImportJson(GetParam().json);
        FAIL() << "accepted";
    } catch (const ExchangeError& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
    }
}

// Records are counted from 1 in messages, so the second article is "article 2". Length is counted
// in characters as stored: 50 letters and one U+00E9 make 51, although they take 52 bytes in
// UTF-8. The surrogate pair D83D DE00 is reported as the one character U+1F600. Case names become
// part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExchangeRefusal,
    ::testing::Values(
        RefusalCase{"Unencodable",
                    R"({"articles":[{"category":"T"},{"category":"T","title":"x\u4E2D"}]})",
                    "article 2: title: character U+4E2D cannot be stored"},
        RefusalCase{"UnencodableInBody", R"({"articles":[{"category":"T","body":"\ud83d\ude00"}]})",
                    "article 1: body: character U+1F600 cannot be stored"},
        RefusalCase{"ZeroInField", R"({"topics":[{"category":"T","language":"a\u0000b"}]})",
                    "topic 1: language: character U+0000 cannot be stored"},
        RefusalCase{"TooLongForItsField",
                    R"({"articles":[{"category":"T","title":")" + std::string(251, 'x') + R"("}]})",
                    "article 1: title: 251 characters, at most 250 can be stored"},
        RefusalCase{"TooLongInBytes",
                    R"({"topics":[{"category":")" + std::string(50, 'x') + R"(\u00e9"}]})",
                    "topic 1: category: 51 characters, at most 50 can be stored"},
        RefusalCase{"MissingCategory", R"({"topics":[{"language":"x"}]})",
                    "topic 1: category: must not be empty"},
        RefusalCase{"WrongType", R"({"articles":[{"category":"T","url":5}]})",
                    "article 1: url: expected a string"},
        RefusalCase{"RecordNotObject", R"({"topics":[{"category":"T"},"x"]})",
                    "topic 2: expected an object"},
        RefusalCase{"ArrayNotArray", R"({"topics":{}})", "topics: expected an array"},
        RefusalCase{"RootNotObject", "[]", "expected an object"},
        RefusalCase{"Malformed", R"({"topics":[)", "not valid JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm::document
