/*
 * Exercises the search index on four small articles: which article and field a query hits, in what
 * order hits come back, what a limit cuts, and what replacing or removing an article does. The
 * fixture loads the same articles afresh for each test, so a test may change the index without
 * affecting another. Expected positions and orders are tied to the exact fixture texts, so a
 * changed word there can break several tests. One test works without the fixture and replaces
 * articles many times to check what the index keeps.
 */
#include "search/search_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::search {
namespace {

// The body comes before source and URL here, unlike the member order in the initializer below, so
// that entries without those two can leave them out.
TSearchEntry Entry(std::int32_t id, std::string topic, std::string title, std::string body = {},
                   std::string source = {}, std::string url = {}) {
    return TSearchEntry{
        id, std::move(topic), std::move(title), std::move(source), std::move(url), std::move(body)};
}

std::vector<std::int32_t> IDs(const TSearchResults& results) {
    std::vector<std::int32_t> ids;
    for (const TSearchHit& hit : results.Hits)
        ids.push_back(hit.ID);
    return ids;
}

class SearchIndexTest : public ::testing::Test {
protected:
    SearchIndexTest() {
        index.Assign({
            Entry(1, "Physics", "Quantum leaps", "Electrons jump between levels."),
            Entry(2, "Cooking", "Bread", "Knead the dough.\nLet it rise.", "Grandma"),
            Entry(3, "Physics", "Optics", "Light bends.", "", "http://optics.example/quantum"),
            Entry(4, "Art", "Straße", "Une œuvre: ÉTÉ à Paris."),
        });
    }

    TSearchIndex index;
};

TEST_F(SearchIndexTest, FindsEachFieldAndNamesIt) {
    struct Case {
        const char* Query;
        std::int32_t ID;
        TSearchField Field;
    };
    for (const Case& c :
         {Case{"leaps", 1, TSearchField::Title}, Case{"grandma", 2, TSearchField::Source},
          Case{"optics.example", 3, TSearchField::URL}, Case{"DOUGH", 2, TSearchField::Body}}) {
        // The limit is above the number of articles, so it cannot hide an unexpected second hit.
        const TSearchResults results = index.Search(c.Query, 10);
        ASSERT_EQ(results.Hits.size(), 1u) << c.Query;
        EXPECT_EQ(results.Hits[0].ID, c.ID) << c.Query;
        EXPECT_EQ(results.Hits[0].Field, c.Field) << c.Query;
    }
}

TEST_F(SearchIndexTest, OneHitPerArticleInTopicSourceTitleOrder) {
    // The letter occurs in all four articles, and several times in some, so a total of 4 shows
    // that repeated matches within an article count once.
    const TSearchResults results = index.Search("e", 10);
    EXPECT_EQ(results.Total, 4u);
    // Art, Cooking, then the two Physics articles (no source) by title.
    EXPECT_EQ(IDs(results), (std::vector<std::int32_t>{4, 2, 3, 1}));
}

TEST_F(SearchIndexTest, TheFirstFieldHoldingTheQueryWins) {
    // "quantum" is in the title of 1 and only in the URL of 3.
    const TSearchResults results = index.Search("Quantum", 10);
    // Article 3 leads although it matches only in its URL: both share a topic, and "Optics" sorts
    // before "Quantum leaps". The field of the match does not affect the order.
    ASSERT_EQ(IDs(results), (std::vector<std::int32_t>{3, 1}));
    EXPECT_EQ(results.Hits[0].Field, TSearchField::URL);
    EXPECT_EQ(results.Hits[1].Field, TSearchField::Title);
}

TEST_F(SearchIndexTest, LimitKeepsTheFirstInOrderAndCountsAll) {
    const TSearchResults results = index.Search("e", 2);
    EXPECT_EQ(results.Total, 4u);
    EXPECT_EQ(IDs(results), (std::vector<std::int32_t>{4, 2}));
}

TEST_F(SearchIndexTest, PositionAndSnippetFollowTheOriginalText) {
    // Folded, "ÉTÉ" and "été" agree; the position counts characters of the
    // body as written, where "œ" and "É" are one character each.
    const TSearchResults results = index.Search("été à", 10);
    ASSERT_EQ(results.Hits.size(), 1u);
    const TSearchHit& hit = results.Hits[0];
    EXPECT_EQ(hit.Field, TSearchField::Body);
    // "Une œuvre: " is 11 characters, so the match starts at 11 counting from zero; in UTF-8 bytes
    // it would be 12, and the match 8 bytes long instead of 5.
    EXPECT_EQ(hit.Start, 11u);
    EXPECT_EQ(hit.Length, 5u);
    EXPECT_EQ(hit.Snippet, (TSnippet{"Une œuvre: ", "ÉTÉ à", " Paris."}));
    EXPECT_EQ(hit.Topic, "Art");
    EXPECT_EQ(hit.Title, "Straße");
}

TEST_F(SearchIndexTest, MatchAcrossAParagraphBreak) {
    const TSearchResults results = index.Search("dough. let", 10);
    // The body has a line break where the query has a space, so the two must compare equal. The
    // snippet shows the break as a space but keeps the capital L.
    ASSERT_EQ(IDs(results), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(results.Hits[0].Snippet.Match, "dough. Let");
}

TEST_F(SearchIndexTest, BlankOrEmptyQueryFindsNothing) {
    // Spaces occur inside several texts, so a plain substring match would find hits for the second
    // query.
    for (const char* query : {"", " ", "\t\n"}) {
        const TSearchResults results = index.Search(query, 10);
        EXPECT_EQ(results.Total, 0u);
        EXPECT_TRUE(results.Hits.empty());
    }
}

TEST_F(SearchIndexTest, QueryNeverSpansTwoFieldsOrTwoArticles) {
    // Title of 1 ends in "leaps", its source is empty and its body starts
    // with "Electrons"; article 2 follows article 1 in the buffer.
    EXPECT_EQ(index.Search("leapselectrons", 10).Total, 0u);
    EXPECT_EQ(index.Search("levels.bread", 10).Total, 0u);
}

TEST_F(SearchIndexTest, PutReplacesAndRemoveForgets) {
    // Article 2 already exists, so its old body must stop matching. The count of 3 after article 1
    // is removed shows that Put replaced it instead of adding a fifth.
    index.Put(Entry(2, "Cooking", "Cake", "Whisk the eggs."));
    EXPECT_EQ(index.Search("dough", 10).Total, 0u);
    EXPECT_EQ(IDs(index.Search("whisk", 10)), (std::vector<std::int32_t>{2}));

    index.Remove(1);
    EXPECT_FALSE(index.Contains(1));
    EXPECT_EQ(index.Search("electrons", 10).Total, 0u);
    EXPECT_EQ(index.Count(), 3u);

    index.Clear();
    EXPECT_EQ(index.Count(), 0u);
    EXPECT_EQ(index.Search("e", 10).Total, 0u);
}

TEST(SearchIndexCompactionTest, ManyReplacementsKeepOnlyTheLatestTexts) {
    TSearchIndex index;
    // The 1000 Put calls reuse five ids, so at the end the live articles hold 19 characters each:
    // "T", "title" and "round 199 end".
    for (int round = 0; round < 200; ++round) {
        for (std::int32_t id = 1; id <= 5; ++id)
            index.Put(Entry(id, "T", "title", "round " + std::to_string(round) + " end"));
    }
    EXPECT_EQ(index.Count(), 5u);
    EXPECT_EQ(index.Search("round 199 end", 10).Total, 5u);
    EXPECT_EQ(index.Search("round 198 end", 10).Total, 0u);
    // Replaced texts are reclaimed rather than piling up.
    EXPECT_LT(index.MemoryUse(), 20000u);
}

}  // namespace
}  // namespace qm::search
