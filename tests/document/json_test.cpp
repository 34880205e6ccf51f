/*
 * Checks the JSON parser and writer on their own: escapes are decoded to UTF-8, malformed text
 * raises JsonError, nesting is limited, and written text parses back to the same values.
 */
#include "document/json.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::document {
namespace {

TEST(Json, ParsesTheExchangeShape) {
    const auto doc = ParseJson(R"({"topics":[{"id":1,"category":"Caf\u00e9","language":""}],
        "articles":[{"id":2,"title":"a\"b\\c\n","body":null,"ok":true,"x":-1.5e2}]})");
    const auto& topic = doc.Find("topics")->AsArray().at(0);
    EXPECT_EQ(topic.Find("id")->AsNumber(), 1);
    EXPECT_EQ(topic.Find("category")->AsString(), "Caf\xC3\xA9");
    const auto& article = doc.Find("articles")->AsArray().at(0);
    EXPECT_EQ(article.Find("title")->AsString(), "a\"b\\c\n");
    // A member that is present with the value null yields a value, while a member that is absent
    // yields a null pointer, as the last check shows.
    EXPECT_TRUE(article.Find("body")->IsNull());
    EXPECT_TRUE(article.Find("ok")->AsBool());
    EXPECT_EQ(article.Find("x")->AsNumber(), -150);
    EXPECT_EQ(article.Find("missing"), nullptr);
}

TEST(Json, SurrogatePairsAndRawUtf8BecomeUtf8) {
    // The two halves combine to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which takes four bytes
    // in UTF-8.
    EXPECT_EQ(ParseJson(R"("\ud83d\ude00")").AsString(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(ParseJson("\"\xE2\x82\xAC\"").AsString(), "\xE2\x82\xAC");
    EXPECT_EQ(ParseJson(R"("\u0081")").AsString(), "\xC2\x81");
}

class JsonRefusal : public ::testing::TestWithParam<const char*> {};

TEST_P(JsonRefusal, IsAJsonError) {
    EXPECT_THROW(ParseJson(GetParam()), JsonError);
}

// Besides broken syntax, the list has lone surrogates, a raw control byte, and invalid UTF-8: a
// cut sequence, an overlong form, an encoded surrogate and a value above U+10FFFF. 1e999 is well
// formed but too large for a double.
INSTANTIATE_TEST_SUITE_P(Malformed, JsonRefusal,
                         ::testing::Values("", "{", "[1,]", "{\"a\" 1}", "{\"a\":1,}", "01", "1.",
                                           "-", "1e", "\"abc", "\"\\x\"", "\"\\u12\"",
                                           "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\"",
                                           "\"\x01\"", "\"\xC3\"", "\"\xC0\xAF\"",
                                           "\"\xED\xA0\x80\"", "\"\xF5\x80\x80\x80\"", "tru", "nul",
                                           "[1] 2", "1e999", "{\"a\":}"));

TEST(Json, DepthIsBounded) {
    EXPECT_NO_THROW(ParseJson(std::string(64, '[') + std::string(64, ']')));
    // Without a limit, a parser that recurses once per bracket could run out of stack on such
    // input.
    EXPECT_THROW(ParseJson(std::string(100000, '[')), JsonError);
}

TEST(Json, WrittenTextReadsBackTheSame) {
    JsonValue::Object article{{"id", 7},
                              {"title", "Tab\there \"quoted\" \x01 \xE2\x82\xAC"},
                              {"empty", JsonValue::Array{}},
                              {"nothing", nullptr},
                              {"flag", false},
                              {"ratio", 0.1}};
    const JsonValue original(JsonValue::Object{{"articles", JsonValue::Array{article}}});
    const std::string text = WriteJson(original);
    EXPECT_NE(text.find("\"id\": 7"), std::string::npos);
    EXPECT_NE(text.find("\\u0001"), std::string::npos);
    EXPECT_EQ(WriteJson(ParseJson(text)), text);
    // Copied, not bound by reference: the parsed document is a temporary that is gone after this
    // statement.
    const auto back = ParseJson(text).Find("articles")->AsArray().at(0);
    EXPECT_EQ(back.Find("title")->AsString(), "Tab\there \"quoted\" \x01 \xE2\x82\xAC");
    // 0.1 has no exact binary form, so the writer must give enough digits to get the same double
    // back.
    EXPECT_EQ(back.Find("ratio")->AsNumber(), 0.1);
}

}  // namespace
}  // namespace qm::document
