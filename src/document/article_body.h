#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "table/engine_table.h"

namespace qm::document {

// The stored rich-text body of the articles table's current record; an
// empty optional when it is null.
std::optional<std::string> ArticleBody(table::TEngineTable& articles);

// Replaces the body of the article being inserted or edited through a blob
// stream, as the rich-text editor writes it.
void SetArticleBody(table::TEngineTable& articles, std::string_view body);

}  // namespace qm::document
