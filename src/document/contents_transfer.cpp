#include "document/contents_transfer.h"

#include "document/all_articles.h"
#include "document/article_body.h"
#include "document/document_schema.h"
#include "table/field.h"

namespace qm::document {
namespace {

std::string Text(const table::TDataSet& table, std::string_view name) {
    return table.FieldByName(name).AsString();
}

std::int32_t RecordID(const table::TDataSet& table) {
    return static_cast<std::int32_t>(table.FieldByName(kFieldID).AsInteger());
}

}  // namespace

DocumentContents ReadContents(TDocumentCore& core) {
    DocumentContents contents;
    table::TEngineTable& topics = core.TableIndex;
    for (topics.First(); !topics.Eof(); topics.Next())
        contents.Topics.push_back(
            {Text(topics, kFieldCategory), Text(topics, kFieldLanguage), RecordID(topics)});
    const TAllArticles all(core);
    table::TEngineTable& articles = core.TableMain;
    for (articles.First(); !articles.Eof(); articles.Next()) {
        contents.Articles.push_back({Text(articles, kFieldCategory), Text(articles, kFieldSource),
                                     Text(articles, kFieldSourceURL), Text(articles, kFieldTitle),
                                     ArticleBody(articles), RecordID(articles)});
    }
    return contents;
}

void WriteContents(const DocumentContents& contents, TDocumentCore& core) {
    table::TEngineTable& topics = core.TableIndex;
    for (const TopicValues& topic : contents.Topics) {
        topics.Append();
        topics.FieldByName(kFieldCategory).SetAsString(topic.Category);
        topics.FieldByName(kFieldLanguage).SetAsString(topic.Language);
        topics.Post();
    }
    const TAllArticles all(core);
    table::TEngineTable& articles = core.TableMain;
    for (const ArticleValues& article : contents.Articles) {
        articles.Append();
        articles.FieldByName(kFieldCategory).SetAsString(article.Category);
        articles.FieldByName(kFieldSource).SetAsString(article.Source);
        articles.FieldByName(kFieldSourceURL).SetAsString(article.SourceURL);
        articles.FieldByName(kFieldTitle).SetAsString(article.Title);
        if (article.Item)
            SetArticleBody(articles, *article.Item);
        articles.Post();
    }
}

}  // namespace qm::document
