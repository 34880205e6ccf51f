#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/document_contents.h"
#include "document/document_core.h"

namespace qm::document {

// A change that cannot be undone or redone because what it changed is gone.
class EHistoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A topic taken out of the document with the articles that went with it,
// every value kept, so that it can be put back as it was.
struct TRemovedTopic {
    TopicValues Topic;
    std::vector<ArticleValues> Articles;
};

// The steps undo and redo are made of. Each works on records named by ID,
// whichever is current, and raises EHistoryError when the record is no
// longer there. Putting back keeps the records' IDs.

// Deletes the topic and, as the delete-topic command does, every article
// of its Category.
TRemovedTopic RemoveTopic(TDocumentCore& core, std::int32_t topicID);
// Puts them back and makes the topic and its first article current.
void RestoreTopic(TDocumentCore& core, const TRemovedTopic& removed);

ArticleValues RemoveArticle(TDocumentCore& core, std::int32_t articleID);
// Puts it back and makes its topic and it current; an article with ID 0
// is added as new. Returns its ID.
std::int32_t RestoreArticle(TDocumentCore& core, const ArticleValues& article);
// Gives the stored article of the same ID these values and makes it current.
void ReplaceArticle(TDocumentCore& core, const ArticleValues& article);

// Gives the article that topic, as the move command does, and makes it
// current there.
void SetArticleCategory(TDocumentCore& core, std::int32_t articleID, const std::string& category);

}  // namespace qm::document
