#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/command_history.h"
#include "document/record_restoration.h"

namespace qm::document {

// The entries of the recorded commands. Redo repeats the command on the
// records as they are then, so that a redo after further edits takes those
// along as the command itself would.
std::unique_ptr<THistoryEntry> TopicAdded(std::int32_t topicID);
std::unique_ptr<THistoryEntry> TopicDeleted(TRemovedTopic removed);
std::unique_ptr<THistoryEntry> ArticleDeleted(ArticleValues article);
std::unique_ptr<THistoryEntry> ArticleMoved(std::int32_t articleID, std::string from,
                                            std::string to);

}  // namespace qm::document
