#pragma once

#include <cstdint>
#include <functional>

#include "document/document_contents.h"
#include "document/document_core.h"

namespace qm::document {

// An article with the number the engine gave it.
struct StoredArticle {
    std::int32_t ID = 0;
    ArticleValues Values;

    friend bool operator==(const StoredArticle&, const StoredArticle&) = default;
};

// A topic with the number the engine gave it.
struct StoredTopic {
    std::int32_t ID = 0;
    TopicValues Values;

    friend bool operator==(const StoredTopic&, const StoredTopic&) = default;
};

// The number of the record the fields of a document table read now.
std::int32_t IdOf(const table::TDataSet& table);

// The record the fields of an articles or topics table read now: the
// current one, or the one being edited with its changes.
StoredArticle ReadArticle(table::TDataSet& articles);
StoredTopic ReadTopic(const table::TDataSet& topics);

// Every topic and article of the document, each table in its index "index"
// order, every body read in full.
DocumentContents ReadContents(TDocumentCore& core);

// Every article in the order of the articles' index "index", handed over
// one at a time.
void ForEachArticle(TDocumentCore& core, const std::function<void(StoredArticle&&)>& take);

// Adds the topics in order, then the articles in order, as the program's
// commands add them; the engine numbers the records.
void WriteContents(const DocumentContents& contents, TDocumentCore& core);

// Gives the article being edited or inserted these values, body included.
void WriteArticle(table::TDataSet& articles, const ArticleValues& values);

}  // namespace qm::document
