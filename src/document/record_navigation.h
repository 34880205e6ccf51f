#pragma once

#include <cstdint>
#include <optional>

#include "document/document_core.h"

namespace qm::document {

// Makes the topic with that ID current; false (nothing moved) when there
// is none.
bool GoToTopic(TDocumentCore& core, std::int32_t id);

// Makes the article with that ID current, after making the first topic of
// its Category current. False when there is no such article or no topic of
// its Category; the topic may then have moved.
bool GoToArticle(TDocumentCore& core, std::int32_t id);

// The current topic and article, by ID, for making them current again after
// work that moved the tables or read them anew.
struct TCurrentPlace {
    std::optional<std::int32_t> Topic;
    std::optional<std::int32_t> Article;
};

TCurrentPlace CurrentPlace(TDocumentCore& core);

// Makes the article current again, or else its topic, as far as they still
// exist.
void GoToPlace(TDocumentCore& core, const TCurrentPlace& place);

}  // namespace qm::document
