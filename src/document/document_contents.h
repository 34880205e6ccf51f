#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::document {

// The stored values of a document, detached from its tables: what export
// writes and import reads. Every string holds the Windows-1252 bytes exactly
// as the tables store them; conversion to Unicode happens only at the edges.

struct TopicValues {
    std::string Category;
    std::string Language;
    // The record's ID field, given by the engine when the record was added;
    // 0 for values that have not been stored yet.
    std::int32_t ID = 0;

    friend bool operator==(const TopicValues&, const TopicValues&) = default;
};

struct ArticleValues {
    std::string Category;
    std::string Source;
    std::string SourceURL;
    std::string Title;
    // The rich-text body as stored in `Item`; empty optional when null.
    std::optional<std::string> Item;
    // As for topics.
    std::int32_t ID = 0;

    friend bool operator==(const ArticleValues&, const ArticleValues&) = default;
};

// Topics in the order of the topics' index "index", articles in the order of
// the articles' index "index" (Category, Source, Title, then insertion).
struct DocumentContents {
    std::vector<TopicValues> Topics;
    std::vector<ArticleValues> Articles;

    friend bool operator==(const DocumentContents&, const DocumentContents&) = default;
};

}  // namespace qm::document
