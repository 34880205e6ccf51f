#include "document/record_navigation.h"

#include "document/document_schema.h"

namespace qm::document {
namespace {

bool GoToCategory(TDocumentCore& core, const std::string& category) {
    table::TEngineTable& topics = core.TableIndex;
    for (topics.First(); !topics.Eof(); topics.Next()) {
        if (topics.FieldByName(kFieldCategory).AsString() == category)
            return true;
    }
    return false;
}

// From the current record on, the first one with the number.
bool ScanForId(table::TDataSet& table, std::int32_t id) {
    for (; !table.Eof(); table.Next()) {
        if (RecordID(table) == id)
            return true;
    }
    return false;
}

}  // namespace

bool GoToTopic(TDocumentCore& core, std::int32_t id) {
    table::TEngineTable& topics = core.TableIndex;
    const table::TBookmark before = topics.Bookmark();
    topics.First();
    if (ScanForId(topics, id))
        return true;
    if (!before.empty())
        topics.GotoBookmark(before);
    return false;
}

bool GoToArticle(TDocumentCore& core, const ArticleValues& article) {
    if (!GoToCategory(core, article.Category))
        return false;
    table::TEngineTable& articles = core.TableMain;
    articles.SetKey();
    articles.FieldByName(kFieldCategory).SetAsString(article.Category);
    articles.FieldByName(kFieldSource).SetAsString(article.Source);
    articles.FieldByName(kFieldTitle).SetAsString(article.Title);
    if (articles.GotoKey() && ScanForId(articles, article.ID))
        return true;
    // Articles of equal keys follow each other by number, so the scan above
    // finds it unless the stored key differs from the one given.
    articles.First();
    return ScanForId(articles, article.ID);
}

}  // namespace qm::document
