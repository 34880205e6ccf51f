/*
 * Takes topics and articles out of the document's two tables and puts them back under their old
 * IDs. Removal makes the named record current, reads its values and then deletes it; restoring
 * appends and posts those values, then navigates to them. Everything goes through the current
 * records of TableIndex and TableMain, so the public functions begin with CheckBrowseMode on
 * TableMain, and navigation must come before a read, edit or delete.
 */
#include "document/record_restoration.h"

#include "document/all_articles.h"
#include "document/contents_transfer.h"
#include "document/document_schema.h"
#include "document/record_navigation.h"

namespace qm::document {
namespace {

// Inserts keep the IDs written into them while this lives.
class TKeepingIDs {
public:
    explicit TKeepingIDs(table::TEngineTable& table) : table_(table) {
        table_.SetKeepAutoIncOnInsert(true);
    }
    // Runs also when an insert throws, so the setting cannot leak into later appends. It sets
    // false rather than the earlier value, so two of these must not nest on one table.
    ~TKeepingIDs() { table_.SetKeepAutoIncOnInsert(false); }
    TKeepingIDs(const TKeepingIDs&) = delete;
    TKeepingIDs& operator=(const TKeepingIDs&) = delete;

private:
    table::TEngineTable& table_;
};

// The empty test comes first, as an empty table has no current record to take an ID from.
bool IsCurrent(const table::TDataSet& table, std::int32_t id) {
    return !table.IsEmpty() && RecordID(table) == id;
}

void RequireTopic(TDocumentCore& core, std::int32_t topicID) {
    if (!IsCurrent(core.TableIndex, topicID) && !GoToTopic(core, topicID))
        throw EHistoryError("The topic is no longer in the document.");
}

void RequireArticle(TDocumentCore& core, std::int32_t articleID) {
    if (!IsCurrent(core.TableMain, articleID) && !GoToArticle(core, articleID))
        throw EHistoryError("The article is no longer in the document.");
}

// Returns the ID of the last one.
std::int32_t InsertArticles(TDocumentCore& core, const std::vector<ArticleValues>& articles) {
    const TAllArticles all(core);
    const TKeepingIDs keeping(core.TableMain);
    // Stays 0 when there is nothing to insert.
    std::int32_t id = 0;
    for (const ArticleValues& article : articles) {
        core.TableMain.Append();
        core.TableMain.FieldByName(kFieldID).SetAsInteger(article.ID);
        WriteArticle(core.TableMain, article);
        core.TableMain.Post();
        // Read back after the post, because an article given with ID 0 is added as new and its
        // number is not the one passed in.
        id = RecordID(core.TableMain);
    }
    return id;
}

}  // namespace

TRemovedTopic RemoveTopic(TDocumentCore& core, std::int32_t topicID) {
    core.TableMain.CheckBrowseMode();
    RequireTopic(core, topicID);
    TRemovedTopic removed;
    // The values must be read before DeleteTopic, which takes the topic and its articles away.
    removed.Topic = ReadTopic(core.TableIndex);
    // The articles table shows exactly the topic's articles now: its range
    // is the Category, letter case significant, as the cascade compares.
    table::TEngineTable& articles = core.TableMain;
    for (articles.First(); !articles.Eof(); articles.Next())
        removed.Articles.push_back(ReadArticle(articles));
    core.DeleteTopic(true);
    return removed;
}

void RestoreTopic(TDocumentCore& core, const TRemovedTopic& removed) {
    core.TableMain.CheckBrowseMode();
    {
        const TKeepingIDs keeping(core.TableIndex);
        core.TableIndex.Append();
        core.TableIndex.FieldByName(kFieldID).SetAsInteger(removed.Topic.ID);
        core.TableIndex.FieldByName(kFieldCategory).SetAsString(removed.Topic.Category);
        core.TableIndex.FieldByName(kFieldLanguage).SetAsString(removed.Topic.Language);
        core.TableIndex.Post();
    }
    InsertArticles(core, removed.Articles);
    // The inserts moved the articles table, so the topic is made current again before its first
    // article is looked for.
    RequireTopic(core, removed.Topic.ID);
    if (!removed.Articles.empty())
        GoToArticle(core, removed.Articles.front().ID);
}

ArticleValues RemoveArticle(TDocumentCore& core, std::int32_t articleID) {
    core.TableMain.CheckBrowseMode();
    RequireArticle(core, articleID);
    ArticleValues article = ReadArticle(core.TableMain);
    core.DeleteArticle();
    return article;
}

std::int32_t RestoreArticle(TDocumentCore& core, const ArticleValues& article) {
    core.TableMain.CheckBrowseMode();
    const std::int32_t id = InsertArticles(core, {article});
    GoToArticle(core, id);
    return id;
}

void ReplaceArticle(TDocumentCore& core, const ArticleValues& article) {
    core.TableMain.CheckBrowseMode();
    RequireArticle(core, article.ID);
    core.TableMain.Edit();
    WriteArticle(core.TableMain, article);
    core.TableMain.Post();
    // The new values may carry another Category, which takes the article out of the range shown,
    // so it is looked up again.
    GoToArticle(core, article.ID);
}

void SetArticleCategory(TDocumentCore& core, std::int32_t articleID, const std::string& category) {
    core.TableMain.CheckBrowseMode();
    RequireArticle(core, articleID);
    core.MoveArticle(category);
    GoToArticle(core, articleID);
}

}  // namespace qm::document
