/*
 * Checks that document contents survive a trip through JSON and that faulty input is refused with
 * messages that locate each bad record. Sample feeds the export and round-trip tests, and the
 * Tuples overloads turn records into values that can be compared and printed. Import tests pass
 * literal JSON and look at the resulting contents or at the text of the ExchangeError. Single
 * refusals are table-driven through RefusalCase, while messages listing several problems have
 * tests of their own.
 */
#include "exchange/json_exchange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "richtext/plain_text.h"
#include "richtext/reader.h"

namespace qm::exchange {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using TopicTuple = std::tuple<std::string, std::string>;
using ArticleTuple =
    std::tuple<std::string, std::string, std::string, std::string, std::optional<std::string>>;

// Leaves the ID out, because import ignores ids and they must not affect a comparison.
std::vector<TopicTuple> Tuples(const std::vector<document::TopicValues>& topics) {
    std::vector<TopicTuple> tuples;
    for (const document::TopicValues& t : topics) {
        tuples.emplace_back(t.Category, t.Language);
    }
    return tuples;
}

// Item stays optional in the tuple, so a missing body and an empty one compare as different.
std::vector<ArticleTuple> Tuples(const std::vector<document::ArticleValues>& articles) {
    std::vector<ArticleTuple> tuples;
    for (const document::ArticleValues& a : articles) {
        tuples.emplace_back(a.Category, a.Source, a.SourceURL, a.Title, a.Item);
    }
    return tuples;
}

// The bytes from `first` to `last`, inclusive.
std::string Bytes(int first, int last) {
    std::string bytes;
    // The counter is an int because a single-byte counter could never exceed 255, and Bytes(0,
    // 255) would not end.
    for (int b = first; b <= last; ++b) {
        bytes += static_cast<char>(b);
    }
    return bytes;
}

document::DocumentContents Sample() {
    document::DocumentContents contents;
    // Between them the fields of the second article hold every byte a field
    // can hold, each within its size; its body holds every byte.
    contents.Topics = {{"Caf\xE9 \x80", "fr"}, {Bytes(1, 50), ""}};
    // The second article splits the bytes 1 to 255 over its fields: 50 in the category, 100 in the
    // source and 105 in the title. Zero is left to the body, since import refuses U+0000 in a
    // field. Its category equals that of the second topic.
    contents.Articles = {
        {"Caf\xE9 \x80", "S\x81\x8D\x8F\x90\x9D", "http://x/", "Plain", std::nullopt},
        {Bytes(1, 50), Bytes(51, 150), "", Bytes(151, 255), Bytes(0, 255)},
        {"Caf\xE9 \x80", "", "", "Rich", std::string("{\\rtf1\\ansi Hello\\par World\\par}")},
    };
    return contents;
}

TEST(ExchangeJson, ExportDecodesStoredBytesAndAddsPlainText) {
    document::DocumentContents contents = Sample();
    contents.Topics[0].ID = 7;
    contents.Articles[2].ID = 42;
    const auto json = nlohmann::ordered_json::parse(ExportJson(contents));
    const auto& topic = json.at("topics").at(0);
    EXPECT_EQ(topic.at("id"), 7);
    EXPECT_EQ(topic.at("category"), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(topic.at("language"), "fr");

    const auto& articles = json.at("articles");
    ASSERT_EQ(articles.size(), 3u);
    // The five bytes that Windows-1252 leaves undefined become the code points of the same number,
    // so 0x81 is written as U+0081, or C2 81 in UTF-8. That keeps them distinct, so import can
    // restore them.
    EXPECT_EQ(articles[0].at("source"), "S\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
    EXPECT_EQ(articles[0].at("url"), "http://x/");
    // JSON shows a missing body as an empty string; the round-trip test below relies on import
    // turning that back into no body.
    EXPECT_EQ(articles[0].at("body"), "");
    EXPECT_EQ(articles[0].at("text"), "");
    EXPECT_EQ(articles[2].at("id"), 42);
    EXPECT_EQ(articles[2].at("title"), "Rich");
    EXPECT_EQ(articles[2].at("text"), "Hello\nWorld\n");
}

TEST(ExchangeJson, ExportWritesOneRecordALine) {
    const std::string json = ExportJson(Sample());
    // With two topics and three articles this is 2 + 2 + 2 + 3 + 2 = 11 line ends: five for
    // records and six for the lines around them. Empty arrays close on their own line instead, as
    // the next check shows.
    EXPECT_EQ(
        std::count(json.begin(), json.end(), '\n'),
        static_cast<std::ptrdiff_t>(2 + Sample().Topics.size() + 2 + Sample().Articles.size() + 2));
    EXPECT_EQ(ExportJson({}), "{\n  \"topics\": [],\n  \"articles\": []\n}\n");
}

TEST(ExchangeJson, ExportThenImportKeepsEveryByte) {
    const document::DocumentContents original = Sample();
    const document::DocumentContents back = ImportJson(ExportJson(original));
    EXPECT_EQ(Tuples(back.Topics), Tuples(original.Topics));
    EXPECT_EQ(Tuples(back.Articles), Tuples(original.Articles));
    // Comparing the exports as well covers the members that Tuples leaves out.
    EXPECT_EQ(ExportJson(back), ExportJson(original));
}

TEST(ExchangeJson, ImportIgnoresIdsAndTakesMissingMembersAsEmpty) {
    // The second id is a string, which shows that an id's type is not checked either. A missing
    // body becomes no body, not an empty one.
    const document::DocumentContents contents = ImportJson(R"({"topics":[{"id":9,"category":"T"}],
        "articles":[{"id":"not even a number","category":"T"}]})");
    ASSERT_EQ(contents.Topics.size(), 1u);
    EXPECT_EQ(Tuples(contents.Topics), std::vector<TopicTuple>{TopicTuple("T", "")});
    EXPECT_EQ(Tuples(contents.Articles),
              std::vector<ArticleTuple>{ArticleTuple("T", "", "", "", std::nullopt)});
    EXPECT_TRUE(ImportJson("{}").Articles.empty());
}

// Text is used only because the body is empty. CR LF counts as one line break, the tab and the
// blank line survive, and U+4E2D gets through although a stored field could not hold it, since RTF
// can express characters outside the code page.
TEST(ExchangeJson, TextWithoutBodyBecomesRtfThatReadsBackAsTheText) {
    const document::DocumentContents contents = ImportJson(
        R"({"articles":[{"category":"T","body":"","text":"First line\r\n\tSecond \u4E2D\n\nlast\n"}]})");
    const std::optional<std::string>& item = contents.Articles.at(0).Item;
    ASSERT_TRUE(item.has_value());
    EXPECT_TRUE(richtext::IsRtf(*item));
    EXPECT_EQ(richtext::RenderPlainText(richtext::ReadRtf(*item)),
              "First line\n\tSecond \xE4\xB8\xAD\n\nlast\n");
}

TEST(ExchangeJson, ImportSkipsAByteOrderMark) {
    EXPECT_EQ(ImportJson("\xEF\xBB\xBF{\"topics\":[{\"category\":\"T\"}]}").Topics.size(), 1u);
}

// One run names every record to mend, each with where it starts.
TEST(ExchangeJson, ImportRefusesNamingEveryRefusedRecord) {
    try {
        // Records are numbered from 1 within their array, and the refused ones keep their place:
        // "Fine" is topic 2, so the next refusal is topic 3. Column 3 is the opening brace after
        // two blanks. Two unknown members of one record share a single entry.
        ImportJson(
            "{\"topics\": [\n"
            "  {\"category\": \"\"},\n"
            "  {\"category\": \"Fine\"},\n"
            "  {\"category\": \"Also\", \"lang\": \"en\"}],\n"
            " \"articles\": [\n"
            "  {\"category\": \"Fine\", \"titel\": \"Typo\", \"autor\": \"x\"}]}");
        FAIL() << "accepted";
    } catch (const ExchangeError& error) {
        EXPECT_STREQ(error.what(),
                     "3 problems:\n"
                     "  topic 1 (line 2, column 3): category: must not be empty\n"
                     "  topic 3 (line 4, column 3): unknown member \"lang\"\n"
                     "  article 1 (line 6, column 3): unknown member \"titel\", \"autor\"");
    }
}

TEST(ExchangeJson, ImportListsAtMostFiftyRefusals) {
    std::string json = "{\"topics\":[";
    // An empty object lacks its category, so each of the 60 records is refused; 50 are listed and
    // the remaining 10 are only counted.
    for (int i = 0; i < 60; ++i) {
        json += i == 0 ? "{}" : ",{}";
    }
    try {
        ImportJson(json + "]}");
        FAIL() << "accepted";
    } catch (const ExchangeError& error) {
        const std::string message = error.what();
        EXPECT_THAT(message, ::testing::StartsWith("60 problems:\n"));
        EXPECT_THAT(message, ::testing::EndsWith("\n  and 10 more"));
        // The blank after the number makes the match cover the whole number.
        EXPECT_THAT(message, HasSubstr("topic 50 "));
        EXPECT_THAT(message, Not(HasSubstr("topic 51 ")));
    }
}

// A body that is not empty wins over text and is not turned into RTF; it is only encoded to stored
// bytes, so U+20AC becomes 0x80.
TEST(ExchangeJson, BodyIsStoredAsGivenEvenWhenTextDiffers) {
    const document::DocumentContents contents =
        ImportJson(R"({"articles":[{"category":"T","body":"plain \u20AC","text":"ignored"}]})");
    EXPECT_EQ(contents.Articles.at(0).Item, std::optional<std::string>("plain \x80"));
}

struct RefusalCase {
    const char* name;
    // A std::string, unlike the other members, because some cases assemble their input around a
    // long run of characters.
    std::string json;
    const char* message;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name where it
// would otherwise dump the bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class ExchangeRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The expected message is matched as a substring, so a case may give only the part it cares about.
TEST_P(ExchangeRefusal, NamesTheRecordAndMember) {
    try {
        ImportJson(GetParam().json);
        FAIL() << "accepted";
    } catch (const ExchangeError& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
    }
}

// Columns count from 1: {"articles":[ takes 13 characters, so the first article starts at column
// 14, and after a 16-character record and a comma the second starts at 31. Lengths are measured as
// stored: fifty x and one U+00E9 make 51, though UTF-8 would need 52 bytes. A surrogate pair is
// reported as one character, U+1F600. The number 1e999 does not fit a double and fails the parse,
// even though ids are otherwise ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExchangeRefusal,
    ::testing::Values(
        RefusalCase{"Unencodable",
                    R"({"articles":[{"category":"T"},{"category":"T","title":"x\u4E2D"}]})",
                    "article 2 (line 1, column 31): title: character U+4E2D cannot be stored"},
        RefusalCase{"UnencodableInBody", R"({"articles":[{"category":"T","body":"\ud83d\ude00"}]})",
                    "article 1 (line 1, column 14): body: character U+1F600 cannot be stored"},
        RefusalCase{"ZeroInField", R"({"topics":[{"category":"T","language":"a\u0000b"}]})",
                    "topic 1 (line 1, column 12): language: character U+0000 cannot be stored"},
        RefusalCase{"TooLongForItsField",
                    R"({"articles":[{"category":"T","title":")" + std::string(251, 'x') + R"("}]})",
                    "article 1 (line 1, column 14): title: 251 characters, at most 250 can be "
                    "stored"},
        RefusalCase{"TooLongInBytes",
                    R"({"topics":[{"category":")" + std::string(50, 'x') + R"(\u00e9"}]})",
                    "topic 1 (line 1, column 12): category: 51 characters, at most 50 can be "
                    "stored"},
        RefusalCase{"MissingCategory", R"({"topics":[{"language":"x"}]})",
                    "topic 1 (line 1, column 12): category: must not be empty"},
        RefusalCase{"WrongType", R"({"articles":[{"category":"T","url":5}]})",
                    "article 1 (line 1, column 14): url: expected a string"},
        RefusalCase{"UnknownMember", R"({"articles":[{"category":"T","titel":"x"}]})",
                    "article 1 (line 1, column 14): unknown member \"titel\""},
        RefusalCase{"UnknownTopLevelMember", R"({"topics":[],"article":[]})",
                    "unknown member \"article\" beside \"topics\" and \"articles\""},
        RefusalCase{"RecordNotObject", R"({"topics":[{"category":"T"},"x"]})",
                    "topic 2 (line 1, column 31): expected an object"},
        RefusalCase{"ArrayNotArray", R"({"topics":{}})", "topics: expected an array"},
        RefusalCase{"RootNotObject", "[]", "expected an object"},
        RefusalCase{"Malformed", "{\"topics\":\n  [}",
                    "not valid JSON: parse error at line 2, column 4"},
        RefusalCase{"NumberTooLarge", R"({"topics":[{"id":1e999,"category":"T"}]})",
                    "not valid JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm::exchange
