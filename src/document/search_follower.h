#pragma once

#include <cstddef>
#include <string_view>

#include "document/document_core.h"
#include "search/search_index.h"
#include "table/dataset_observer.h"

namespace qm::document {

// Find in all articles: a search index that follows a document core's
// articles. It is built from every article when the follower starts and
// whenever the articles table is emptied or loaded (New, Close, Open), and
// every article stored or removed afterwards, by whatever path (commands,
// the editor, undo), is put in or taken out at once.
class TSearchFollower : private table::TDataSetObserver {
public:
    explicit TSearchFollower(TDocumentCore& core);

    // Letter case ignored; see TSearchIndex::Search.
    search::TSearchResults Search(std::string_view query, std::size_t limit);
    // Makes a result's topic and article current; false when it has gone.
    bool ShowArticle(const search::TSearchHit& hit);

    const search::TSearchIndex& Index() const { return index_; }

private:
    void RecordStored(table::TDataSet& articles, bool inserted) noexcept override;
    void RecordRemoved(table::TDataSet& articles) noexcept override;
    void RecordsReplaced(table::TDataSet& articles) noexcept override;
    void Rebuild();

    TDocumentCore& core_;
    search::TSearchIndex index_;
    // An update that failed (out of memory, say) leaves the index to be
    // built again before the next search.
    bool stale_ = false;
};

}  // namespace qm::document
