#pragma once

#include <cstdint>

#include "document/contents_transfer.h"
#include "document/document_core.h"

namespace qm::document {

// Makes the topic with that number current; false (nothing moved) when
// there is none.
bool GoToTopic(TDocumentCore& core, std::int32_t id);

// Makes the article current, and the first topic of its Category before
// that: found by its key in the articles' index "index", then by its
// number. False when no topic has its Category or no article has its
// number there; the topic may then have moved.
bool GoToArticle(TDocumentCore& core, const ArticleValues& article);

}  // namespace qm::document
