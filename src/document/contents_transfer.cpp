#include "document/contents_transfer.h"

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

table::TBlobField& ItemField(table::TEngineTable& articles) {
    return static_cast<table::TBlobField&>(articles.FieldByName(kFieldItem));
}

std::optional<std::string> Body(table::TEngineTable& articles) {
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

// The articles table holds every article while this lives, not only those
// of the current topic.
class TAllArticles {
public:
    explicit TAllArticles(TDocumentCore& core) : core_(core) {
        core_.TableMain.SetMasterSource(nullptr);
    }
    ~TAllArticles() { core_.TableMain.SetMasterSource(&core_.DataIndex); }
    TAllArticles(const TAllArticles&) = delete;
    TAllArticles& operator=(const TAllArticles&) = delete;

private:
    TDocumentCore& core_;
};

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
                                     Body(articles), RecordID(articles)});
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
        if (article.Item) {
            ItemField(articles)
                .CreateStream(table::TBlobStreamMode::bmWrite)
                ->Write(article.Item->data(), static_cast<std::int32_t>(article.Item->size()));
        }
        articles.Post();
    }
}

}  // namespace qm::document
