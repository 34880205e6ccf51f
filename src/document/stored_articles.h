#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "document/contents_transfer.h"
#include "engine/data_cursor.h"

namespace qm::document {

// Every article of an articles table in the order of the cursor's index,
// its range dropped, read straight through the engine's cursor and handed
// over one at a time: far quicker than a dataset's field objects for
// reading a whole table. The cursor is left after the last article.
void ForEachStoredArticle(engine::TDataCursor& cursor,
                          const std::function<void(ArticleValues&&)>& take);

// The stored article with that ID, found through the primary index by a
// cursor of its own, so that `articles` neither moves nor leaves an edit;
// nothing when there is none.
std::optional<ArticleValues> FindStoredArticle(const engine::TDataCursor& articles,
                                               std::int32_t id);

}  // namespace qm::document
