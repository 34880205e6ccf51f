/*
 * Checks how a snippet is cut around a match: whole words, ellipses on cut sides, collapsed white
 * space and intact multi-byte characters.
 */
#include "search/snippet.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::search {
namespace {

TSnippet SnippetOf(const std::string& text, const std::string& match, std::size_t context) {
    // The match must occur in the text, and its first occurrence is used; the offsets passed on
    // are bytes.
    const std::size_t at = text.find(match);
    return MakeSnippet(text, at, at + match.size(), context);
}

TEST(SnippetTest, ShortTextIsKeptWhole) {
    EXPECT_EQ(SnippetOf("a short line", "short", 40), (TSnippet{"a ", "short", " line"}));
}

TEST(SnippetTest, LongTextIsCutAtWordsWithEllipses) {
    const std::string text = "one two three four five six seven eight nine ten";
    // With a context of 8, "four " takes 5 characters and adding "three " would make 11. The text
    // after the match keeps 16 characters, twice the context.
    EXPECT_EQ(SnippetOf(text, "five", 8),
              (TSnippet{"\u2026four ", "five", " six seven eight\u2026"}));
}

TEST(SnippetTest, LineBreaksAndTabsBecomeSingleSpaces) {
    EXPECT_EQ(SnippetOf("first\n\nsecond\tthird", "second", 40),
              (TSnippet{"first ", "second", " third"}));
}

TEST(SnippetTest, CutsNeverSplitACharacter) {
    const std::string text = "éé éé éé match éé éé éé";
    const TSnippet snippet = SnippetOf(text, "match", 4);
    // "éé " is three characters but five bytes, so a context of 4 has to be counted in characters
    // here.
    EXPECT_EQ(snippet.Before, "\u2026éé ");
    EXPECT_EQ(snippet.After, " éé éé\u2026");
}

}  // namespace
}  // namespace qm::search
