#include "document/search_follower.h"

#include "document/record_navigation.h"
#include "document/search_entries.h"
#include "richtext/cp1252.h"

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
    const search::TSearchEntry* entry = index_.Find(hit.ID);
    if (entry == nullptr)
        return false;
    // The entry's texts came from Windows-1252, so they go back unchanged.
    const auto stored = [](const std::string& utf8) {
        return richtext::Utf8ToCp1252(utf8).value_or(std::string());
    };
    ArticleValues key;
    key.ID = hit.ID;
    key.Category = stored(entry->Topic);
    key.Source = stored(entry->Source);
    key.Title = stored(entry->Title);
    return GoToArticle(core_, key);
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
    stale_ = true;
    if (core_.TableMain.Active())
        index_.Assign(ReadSearchEntries(core_.TableMain));
    stale_ = false;
}

}  // namespace qm::document
