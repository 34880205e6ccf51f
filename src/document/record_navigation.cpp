/*
 * Moves the document's topic and article tables to records given by ID, and notes the current IDs
 * so that a place can be found again later. Topics are found by a plain scan; articles by their
 * stored values, first through the index key and then by a scan.
 */
#include "document/record_navigation.h"

#include "document/contents_transfer.h"
#include "document/document_schema.h"
#include "document/stored_articles.h"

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
    // The failed scan left the table at its end. An empty bookmark means there is no place to
    // return to.
    if (!before.empty())
        topics.GotoBookmark(before);
    return false;
}

bool GoToArticle(TDocumentCore& core, std::int32_t id) {
    // The ID alone is no index key, so the stored record supplies the category, source and title
    // for the search.
    const std::optional<ArticleValues> article = FindStoredArticle(core.TableMain.Cursor(), id);
    if (!article || !GoToCategory(core, article->Category))
        return false;
    // Articles of one key follow each other by ID in the index "index".
    table::TEngineTable& articles = core.TableMain;
    articles.SetKey();
    articles.FieldByName(kFieldCategory).SetAsString(article->Category);
    articles.FieldByName(kFieldSource).SetAsString(article->Source);
    articles.FieldByName(kFieldTitle).SetAsString(article->Title);
    // Several articles may share the key, so the scan goes on from the first match until the ID
    // fits. If that fails, the whole table is scanned.
    if (articles.GotoKey() && ScanForId(articles, id))
        return true;
    articles.First();
    return ScanForId(articles, id);
}

TCurrentPlace CurrentPlace(TDocumentCore& core) {
    const auto current = [](table::TEngineTable& table) -> std::optional<std::int32_t> {
        // RecordID needs a current record, which a closed or empty table lacks.
        if (!table.Active() || table.IsEmpty())
            return std::nullopt;
        return RecordID(table);
    };
    return {current(core.TableIndex), current(core.TableMain)};
}

void GoToPlace(TDocumentCore& core, const TCurrentPlace& place) {
    // The article goes first because reaching it also sets its topic. A failed attempt may have
    // moved the topic, which the second step then puts right.
    if (place.Article && GoToArticle(core, *place.Article))
        return;
    if (place.Topic)
        GoToTopic(core, *place.Topic);
}

}  // namespace qm::document
