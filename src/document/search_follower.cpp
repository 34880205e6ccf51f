/*
 * Keeps a search index in step with the articles table by observing its dataset. Stored and
 * removed records are applied one at a time, while a replaced table causes a full rebuild. The
 * notifications are noexcept, so a failure in one only sets a flag; later single updates are then
 * skipped until a rebuild clears it.
 */
#include "document/search_follower.h"

#include "document/record_navigation.h"
#include "document/search_entries.h"

namespace qm::document {

TSearchFollower::TSearchFollower(TDocumentCore& core) : core_(core) {
    Rebuild();
    Observe(&core_.TableMain);
}

search::TSearchResults TSearchFollower::Search(std::string_view query, std::size_t limit) {
    if (stale_)
        Rebuild();
    return index_.Search(query, limit);
}

bool TSearchFollower::ShowArticle(const search::TSearchHit& hit) {
    return GoToArticle(core_, hit.ID);
}

void TSearchFollower::RecordStored(table::TDataSet&, bool) noexcept {
    if (stale_)
        return;
    try {
        index_.Put(SearchEntryOf(ReadArticle(core_.TableMain)));
    } catch (...) {
        stale_ = true;
    }
}

void TSearchFollower::RecordRemoved(table::TDataSet& articles) noexcept {
    if (stale_)
        return;
    try {
        index_.Remove(RecordID(articles));
    } catch (...) {
        stale_ = true;
    }
}

void TSearchFollower::RecordsReplaced(table::TDataSet&) noexcept {
    try {
        Rebuild();
    } catch (...) {
        stale_ = true;
    }
}

void TSearchFollower::Rebuild() {
    index_.Clear();
    // Stays set if reading the articles throws, so the next search tries the rebuild again. A
    // closed table leaves the index empty but up to date.
    stale_ = true;
    if (core_.TableMain.Active())
        index_.Assign(ReadSearchEntries(core_.TableMain));
    stale_ = false;
}

}  // namespace qm::document
