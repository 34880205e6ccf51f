#pragma once

#include "document/document_core.h"

namespace qm::document {

// The articles table holds every article while this lives, not only those
// of the current topic; the master-detail link is back in force afterwards,
// also when the work in between fails.
class TAllArticles {
public:
    explicit TAllArticles(TDocumentCore& core) : core_(core) {
        core_.TableMain.SetMasterSource(nullptr);
    }
    ~TAllArticles() { core_.TableMain.SetMasterSource(&core_.DataIndex); }
    TAllArticles(const TAllArticles&) = delete;
    TAllArticles& operator=(const TAllArticles&) = delete;

private:
    TDocumentCore& core_;
};

}  // namespace qm::document
