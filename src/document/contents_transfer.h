#pragma once

#include <cstdint>
#include <functional>

#include "document/document_contents.h"
#include "document/document_core.h"

namespace qm::document {

// The ID field of the record the fields of a document table read now.
std::int32_t RecordID(const table::TDataSet& table);

// The record the fields of the articles or topics table read now: the
// current one, or the one being edited with its changes; ID included.
ArticleValues ReadArticle(table::TEngineTable& articles);
TopicValues ReadTopic(const table::TDataSet& topics);

// Gives the article being inserted or edited these values, body included
// (its ID is left alone).
void WriteArticle(table::TEngineTable& articles, const ArticleValues& values);

// Every topic and article of the document, each table in its index "index"
// order, every body read in full.
DocumentContents ReadContents(TDocumentCore& core);

// Every article in the order of the articles' index "index", handed over
// one at a time.
void ForEachArticle(TDocumentCore& core, const std::function<void(ArticleValues&&)>& take);

// Adds the topics in order, then the articles in order, as the program's
// commands add them; the engine numbers the records.
void WriteContents(const DocumentContents& contents, TDocumentCore& core);

}  // namespace qm::document
