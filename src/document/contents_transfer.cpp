/*
 * Copies records between a document's two tables and plain value structs. Reading takes a table
 * from First to Eof and builds one struct per record; writing appends a record, fills its fields
 * and posts it. Both directions move the tables' current records, and the article loops hold a
 * TAllArticles while they run.
 */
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

}  // namespace

std::int32_t RecordID(const table::TDataSet& table) {
    return static_cast<std::int32_t>(table.FieldByName(kFieldID).AsInteger());
}

ArticleValues ReadArticle(table::TEngineTable& articles) {
    return {Text(articles, kFieldCategory),  Text(articles, kFieldSource),
            Text(articles, kFieldSourceURL), Text(articles, kFieldTitle),
            ArticleBody(articles),           RecordID(articles)};
}

TopicValues ReadTopic(const table::TDataSet& topics) {
    return {Text(topics, kFieldCategory), Text(topics, kFieldLanguage), RecordID(topics)};
}

void WriteArticle(table::TEngineTable& articles, const ArticleValues& values) {
    articles.FieldByName(kFieldCategory).SetAsString(values.Category);
    articles.FieldByName(kFieldSource).SetAsString(values.Source);
    articles.FieldByName(kFieldSourceURL).SetAsString(values.SourceURL);
    articles.FieldByName(kFieldTitle).SetAsString(values.Title);
    // A missing body and an empty one are kept apart: an Item holding "" still goes to
    // SetArticleBody, while an Item without a value clears the field.
    if (values.Item)
        SetArticleBody(articles, *values.Item);
    else
        articles.FieldByName(kFieldItem).Clear();
}

DocumentContents ReadContents(TDocumentCore& core) {
    DocumentContents contents;
    table::TEngineTable& topics = core.TableIndex;
    for (topics.First(); !topics.Eof(); topics.Next())
        contents.Topics.push_back(ReadTopic(topics));
    // The topics are finished first, because the topics table is the articles' master and moving
    // it would make the articles follow.
    ForEachArticle(
        core, [&](ArticleValues&& article) { contents.Articles.push_back(std::move(article)); });
    return contents;
}

void ForEachArticle(TDocumentCore& core, const std::function<void(ArticleValues&&)>& take) {
    // Named so that it lives until the function returns; an unnamed temporary would be gone before
    // the loop starts.
    const TAllArticles all(core);
    table::TEngineTable& articles = core.TableMain;
    for (articles.First(); !articles.Eof(); articles.Next())
        take(ReadArticle(articles));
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
        WriteArticle(articles, article);
        articles.Post();
    }
}

}  // namespace qm::document
