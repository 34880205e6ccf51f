/*
 * Checks that the search index keeps up with the document while articles are added, edited, moved
 * and deleted, and when another document is opened or a new one begun. The fixture fills the core
 * first and builds the follower on the first call of follower(). A test about following changes
 * must therefore call it before making them, or the index would simply be built from the finished
 * state.
 */
#include "document/search_follower.h"

#include <gtest/gtest.h>

#include "document/contents_transfer.h"
#include "document/document_file.h"
#include "document_core_fixture.h"

namespace qm::document {
namespace {

using testing::DocumentCoreFixture;

class SearchFollowerTest : public DocumentCoreFixture {
protected:
    SearchFollowerTest() { WriteContents(testing::SampleContents(), core); }

    // The titles of the articles found, in the results' order.
    std::vector<std::string> Found(const std::string& query) {
        // Hits come back as topic/title, so a test sees a move between topics as well as a changed
        // title. At most 100 hits are asked for, far more than the sample holds.
        std::vector<std::string> titles;
        for (const search::TSearchHit& hit : follower().Search(query, 100).Hits)
            titles.push_back(hit.Topic + "/" + hit.Title);
        return titles;
    }

    // Adds the article under the current topic, so call GoToTopic first. A failed assertion leaves
    // only this helper, not the calling test.
    void AddArticleWithBody(const std::string& title, const std::string& body) {
        ASSERT_TRUE(core.AddArticle());
        WriteArticle(core.TableMain,
                     {core.TableIndex.FieldByName("Category").AsString(), "Src", "", title, body});
        core.TableMain.Post();
    }

    TSearchFollower& follower() {
        if (!follower_)
            follower_ = std::make_unique<TSearchFollower>(core);
        return *follower_;
    }

    // Being a member of the derived class, it is destroyed before the core it refers to.
    std::unique_ptr<TSearchFollower> follower_;
};

TEST_F(SearchFollowerTest, StartsWithEveryArticleOfTheDocument) {
    EXPECT_EQ(follower().Index().Count(), 5u);
    // A body in rich text, a title, a URL; letter case ignored throughout.
    EXPECT_EQ(Found("RIVERS"), (std::vector<std::string>{"travel/Rivers"}));
    // Two articles share topic and title, and both must be listed.
    EXPECT_EQ(Found("islands"), (std::vector<std::string>{"Travel/Islands", "Travel/Islands"}));
    EXPECT_EQ(Found("book.example"), (std::vector<std::string>{"Cooking/Bread"}));
}

TEST_F(SearchFollowerTest, FollowsEveryChangeToTheArticles) {
    follower();
    GoToTopic("Cooking");
    // The bold group splits the phrase in the markup, so finding "the leeks" needs the plain text.
    AddArticleWithBody("Soup", "{\\rtf1 Simmer the {\\b LEEKS} slowly\\par}");
    EXPECT_EQ(Found("the leeks"), (std::vector<std::string>{"Cooking/Soup"}));

    core.TableMain.Edit();
    core.TableMain.FieldByName("Title").SetAsString("Broth");
    core.TableMain.Post();
    // The old title must leave the index while the untouched body stays findable.
    EXPECT_EQ(Found("soup"), std::vector<std::string>{});
    EXPECT_EQ(Found("leeks"), (std::vector<std::string>{"Cooking/Broth"}));

    core.MoveArticle("Travel");
    EXPECT_EQ(Found("leeks"), (std::vector<std::string>{"Travel/Broth"}));

    // "travel" and "Travel" are separate topics; this deletes only the article in the first.
    GoToTopic("travel");
    core.DeleteArticle();
    EXPECT_EQ(Found("rivers"), std::vector<std::string>{});

    GoToTopic("Travel");
    // Takes the moved Broth along with the topic's other articles.
    core.DeleteTopic(true);
    EXPECT_EQ(Found("leeks"), std::vector<std::string>{});
    EXPECT_EQ(Found("e"), (std::vector<std::string>{"Cooking/Bread"}));
}

TEST_F(SearchFollowerTest, OpenAndNewBuildItAnew) {
    const std::string file = directory.File("other.qmr").string();
    {
        DocumentContents other;
        other.Topics = {{"Birds", ""}};
        other.Articles = {{"Birds", "", "", "Swifts", std::string("{\\rtf1 they sleep aloft}")}};
        WriteDocumentContents(other, file);
    }
    // The follower exists before Open, so it has to replace its sample contents.
    follower();
    ASSERT_EQ(core.Open(file), TOpenResult::Opened);
    EXPECT_EQ(Found("aloft"), (std::vector<std::string>{"Birds/Swifts"}));
    EXPECT_EQ(Found("rivers"), std::vector<std::string>{});

    ASSERT_TRUE(core.New(Answers(false)));
    EXPECT_EQ(follower().Index().Count(), 0u);
}

TEST_F(SearchFollowerTest, ShowArticleMakesItsTopicAndItCurrent) {
    // The two "Travel/Atlas/Islands" articles share their key; the second
    // one found must be the one shown.
    const search::TSearchResults results = follower().Search("again", 10);
    ASSERT_EQ(results.Hits.size(), 1u);
    // Starts from another topic, so ShowArticle has to change the topic as well as the article.
    GoToTopic("Cooking");
    ASSERT_TRUE(follower().ShowArticle(results.Hits[0]));
    EXPECT_EQ(core.TableIndex.FieldByName("Category").AsString(), "Travel");
    EXPECT_EQ(RecordID(core.TableMain), results.Hits[0].ID);
    EXPECT_EQ(ReadArticle(core.TableMain).Item, std::string("{\\rtf1 again}"));
}

TEST_F(SearchFollowerTest, ShowArticleOfAnArticleGoneSaysSo) {
    // The hit is taken while the article exists and used after its deletion.
    const search::TSearchResults results = follower().Search("rivers", 10);
    ASSERT_EQ(results.Hits.size(), 1u);
    GoToTopic("travel");
    core.DeleteArticle();
    EXPECT_FALSE(follower().ShowArticle(results.Hits[0]));
}

}  // namespace
}  // namespace qm::document
