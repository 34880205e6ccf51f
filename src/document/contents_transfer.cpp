#include "document/contents_transfer.h"

#include "document/all_articles.h"
#include "document/document_schema.h"
#include "table/field.h"

namespace qm::document {
namespace {

std::string Text(const table::TDataSet& table, std::string_view name) {
    return table.FieldByName(name).AsString();
}

table::TBlobField& ItemField(table::TDataSet& articles) {
    return static_cast<table::TBlobField&>(articles.FieldByName(kFieldItem));
}

std::optional<std::string> Body(table::TDataSet& articles) {
    table::TBlobField& item = ItemField(articles);
    if (item.IsNull())
        return std::nullopt;
    const std::unique_ptr<table::TStream> stream =
        item.CreateStream(table::TBlobStreamMode::bmRead);
    std::string body(static_cast<std::size_t>(stream->Size()), '\0');
    body.resize(static_cast<std::size_t>(
        stream->Read(body.data(), static_cast<std::int32_t>(body.size()))));
    return body;
}

}  // namespace

std::int32_t IdOf(const table::TDataSet& table) {
    return static_cast<std::int32_t>(table.FieldByName(kFieldID).AsInteger());
}

StoredArticle ReadArticle(table::TDataSet& articles) {
    return {IdOf(articles),
            {Text(articles, kFieldCategory), Text(articles, kFieldSource),
             Text(articles, kFieldSourceURL), Text(articles, kFieldTitle), Body(articles)}};
}

StoredTopic ReadTopic(const table::TDataSet& topics) {
    return {IdOf(topics), {Text(topics, kFieldCategory), Text(topics, kFieldLanguage)}};
}

DocumentContents ReadContents(TDocumentCore& core) {
    DocumentContents contents;
    table::TEngineTable& topics = core.TableIndex;
    for (topics.First(); !topics.Eof(); topics.Next())
        contents.Topics.push_back(ReadTopic(topics).Values);
    ForEachArticle(core, [&](StoredArticle&& article) {
        contents.Articles.push_back(std::move(article.Values));
    });
    return contents;
}

void ForEachArticle(TDocumentCore& core, const std::function<void(StoredArticle&&)>& take) {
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

void WriteArticle(table::TDataSet& articles, const ArticleValues& values) {
    articles.FieldByName(kFieldCategory).SetAsString(values.Category);
    articles.FieldByName(kFieldSource).SetAsString(values.Source);
    articles.FieldByName(kFieldSourceURL).SetAsString(values.SourceURL);
    articles.FieldByName(kFieldTitle).SetAsString(values.Title);
    table::TBlobField& item = ItemField(articles);
    if (!values.Item) {
        item.Clear();
        return;
    }
    item.CreateStream(table::TBlobStreamMode::bmWrite)
        ->Write(values.Item->data(), static_cast<std::int32_t>(values.Item->size()));
}

}  // namespace qm::document
