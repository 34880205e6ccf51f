/*
 * Moves an article's body between a string and the table's blob field through a blob stream,
 * acting on whichever record is current.
 */
#include "document/article_body.h"

#include "document/document_schema.h"
#include "table/field.h"

namespace qm::document {
namespace {

table::TBlobField& ItemField(table::TEngineTable& articles) {
    return static_cast<table::TBlobField&>(articles.FieldByName(kFieldItem));
}

}  // namespace

std::optional<std::string> ArticleBody(table::TEngineTable& articles) {
    table::TBlobField& item = ItemField(articles);
    // Null is kept apart from a stored body of length zero, which yields an empty string.
    if (item.IsNull())
        return std::nullopt;
    const std::unique_ptr<table::TStream> stream =
        item.CreateStream(table::TBlobStreamMode::bmRead);
    std::string body(static_cast<std::size_t>(stream->Size()), '\0');
    // Shrinks the string to the bytes actually read.
    body.resize(static_cast<std::size_t>(
        stream->Read(body.data(), static_cast<std::int32_t>(body.size()))));
    return body;
}

void SetArticleBody(table::TEngineTable& articles, std::string_view body) {
    ItemField(articles)
        .CreateStream(table::TBlobStreamMode::bmWrite)
        ->Write(body.data(), static_cast<std::int32_t>(body.size()));
}

}  // namespace qm::document
