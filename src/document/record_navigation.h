#pragma once

#include <cstdint>

#include "document/document_core.h"

namespace qm::document {

// Makes the topic with that ID current; false (nothing moved) when there
// is none.
bool GoToTopic(TDocumentCore& core, std::int32_t id);

// Makes the article with that ID current, after making the first topic of
// its Category current. False when there is no such article or no topic of
// its Category; the topic may then have moved.
bool GoToArticle(TDocumentCore& core, std::int32_t id);

}  // namespace qm::document
