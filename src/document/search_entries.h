#pragma once

#include <vector>

#include "document/contents_transfer.h"
#include "search/search_index.h"
#include "table/engine_table.h"

namespace qm::document {

// What find in all articles searches of one article: its texts as Unicode
// and its body as the editor's plain text.
search::TSearchEntry SearchEntryOf(const ArticleValues& article);

// The entries of every stored article of an articles table, read so that
// the table itself neither moves nor leaves an edit in progress; the bodies
// are read on all processors.
std::vector<search::TSearchEntry> ReadSearchEntries(table::TEngineTable& articles);

}  // namespace qm::document
