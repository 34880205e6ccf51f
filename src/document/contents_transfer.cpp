#include "document/contents_transfer.h"

#include <span>
#include <vector>

#include "engine/engine_error.h"
#include "engine/field_codec.h"

namespace qm::document {
namespace {

using engine::TDataCursor;

// Field numbers are positions in the schema, 1-based.
std::int32_t FieldNumber(const TableSchema& schema, std::string_view name) {
    for (std::size_t i = 0; i < schema.Fields.size(); ++i) {
        if (schema.Fields[i].Name == name)
            return static_cast<std::int32_t>(i + 1);
    }
    throw std::logic_error("field missing from the document schema");
}

std::string Text(const TDataCursor& cursor, const TableSchema& schema, std::string_view name,
                 std::span<const std::uint8_t> image) {
    const auto value = engine::ReadFieldValue(cursor.Field(FieldNumber(schema, name)), image);
    return value ? std::get<std::string>(*value) : std::string();
}

void SetText(const TDataCursor& cursor, const TableSchema& schema, std::string_view name,
             std::span<std::uint8_t> image, const std::string& text) {
    const engine::FieldDescriptor& field = cursor.Field(FieldNumber(schema, name));
    if (text.empty())
        engine::ClearFieldValue(field, image);
    else
        engine::WriteFieldValue(field, image, engine::FieldValue{text});
}

void Require(int code) {
    if (code != 0)
        throw engine::EEngineError(static_cast<std::uint16_t>(code));
}

std::optional<std::string> Body(TDataCursor& cursor, std::vector<std::uint8_t>& image) {
    const std::int32_t item = FieldNumber(ArticlesSchema(), kFieldItem);
    if (image[cursor.Field(item).Offset] == 0)
        return std::nullopt;
    Require(cursor.OpenBlob(item, image, engine::TBlobOpenMode::Read));
    std::int64_t size = 0;
    std::string body;
    std::int64_t delivered = 0;
    try {
        Require(cursor.BlobSize(item, image, size));
        body.resize(static_cast<std::size_t>(size));
        Require(cursor.ReadBlob(item, image, 0, size, reinterpret_cast<std::uint8_t*>(body.data()),
                                delivered));
    } catch (...) {
        cursor.CloseBlob(item, image);
        throw;
    }
    Require(cursor.CloseBlob(item, image));
    body.resize(static_cast<std::size_t>(delivered));
    return body;
}

std::vector<std::uint8_t> NewImage(TDataCursor& cursor) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(cursor.RecordSize()), 0);
    cursor.PrepareNewRecord(image);
    return image;
}

}  // namespace

DocumentContents ReadContents(TDocumentTables& tables) {
    DocumentContents contents;
    const TableSchema& topicsSchema = TopicsSchema();
    TDataCursor& topics = tables.Topics();
    std::vector<std::uint8_t> image(static_cast<std::size_t>(topics.RecordSize()), 0);
    topics.GoBeforeFirst();
    while (topics.ReadNext(image) == 0) {
        contents.Topics.push_back({Text(topics, topicsSchema, kFieldCategory, image),
                                   Text(topics, topicsSchema, kFieldLanguage, image)});
    }
    const TableSchema& articlesSchema = ArticlesSchema();
    TDataCursor& articles = tables.Articles();
    image.assign(static_cast<std::size_t>(articles.RecordSize()), 0);
    articles.GoBeforeFirst();
    while (articles.ReadNext(image) == 0) {
        contents.Articles.push_back({Text(articles, articlesSchema, kFieldCategory, image),
                                     Text(articles, articlesSchema, kFieldSource, image),
                                     Text(articles, articlesSchema, kFieldSourceURL, image),
                                     Text(articles, articlesSchema, kFieldTitle, image),
                                     Body(articles, image)});
    }
    return contents;
}

void WriteContents(const DocumentContents& contents, TDocumentTables& tables) {
    const TableSchema& topicsSchema = TopicsSchema();
    TDataCursor& topics = tables.Topics();
    for (const TopicValues& topic : contents.Topics) {
        std::vector<std::uint8_t> image = NewImage(topics);
        SetText(topics, topicsSchema, kFieldCategory, image, topic.Category);
        SetText(topics, topicsSchema, kFieldLanguage, image, topic.Language);
        topics.InsertNewRecord(image, false);
    }
    const TableSchema& articlesSchema = ArticlesSchema();
    TDataCursor& articles = tables.Articles();
    const std::int32_t item = FieldNumber(articlesSchema, kFieldItem);
    for (const ArticleValues& article : contents.Articles) {
        std::vector<std::uint8_t> image = NewImage(articles);
        SetText(articles, articlesSchema, kFieldCategory, image, article.Category);
        SetText(articles, articlesSchema, kFieldSource, image, article.Source);
        SetText(articles, articlesSchema, kFieldSourceURL, image, article.SourceURL);
        SetText(articles, articlesSchema, kFieldTitle, image, article.Title);
        if (article.Item) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(article.Item->data());
            Require(articles.OpenBlob(item, image, engine::TBlobOpenMode::Write));
            Require(articles.WriteBlob(item, image, 0, {bytes, article.Item->size()}));
        }
        articles.InsertNewRecord(image, false);
    }
}

}  // namespace qm::document
