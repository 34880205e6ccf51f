/*
 * Provides the undo and redo steps for adding, deleting and moving, each as an entry that keeps
 * what it needs to reverse itself. Rows are found again by ID, not by position. Entries are
 * created after the command has run, so Undo comes first and the two then alternate; a removal
 * hands back the removed values, which the entry keeps for the next restore.
 */
#include "document/history_entries.h"

namespace qm::document {
namespace {

// A topic that is in the document after the command and gone before it
// (added), or the other way round (deleted).
class TTopicChange : public THistoryEntry {
public:
    TTopicChange(bool added, TRemovedTopic removed) : added_(added), removed_(std::move(removed)) {}

    std::string Name() const override { return added_ ? "Add Topic" : "Delete Topic"; }
    // Undoing an addition is the same work as redoing a deletion, so one flag swaps the two
    // directions.
    void Undo(TDocumentCore& core) override { added_ ? Remove(core) : Restore(core); }
    void Redo(TDocumentCore& core) override { added_ ? Restore(core) : Remove(core); }

private:
    // The ID is read before the assignment replaces removed_. Taking the values afresh each time
    // means a later Restore brings back the topic as it was at its latest removal.
    void Remove(TDocumentCore& core) { removed_ = RemoveTopic(core, removed_.Topic.ID); }
    void Restore(TDocumentCore& core) { RestoreTopic(core, removed_); }

    bool added_;
    // Only the topic's ID while the topic is in the document.
    TRemovedTopic removed_;
};

class TArticleDeletion : public THistoryEntry {
public:
    explicit TArticleDeletion(ArticleValues article) : article_(std::move(article)) {}

    std::string Name() const override { return "Delete Article"; }
    void Undo(TDocumentCore& core) override { RestoreArticle(core, article_); }
    // Replaces the saved values with those of the row just removed, so the next Undo does not
    // restore an older state.
    void Redo(TDocumentCore& core) override { article_ = RemoveArticle(core, article_.ID); }

private:
    ArticleValues article_;
};

// Keeps both categories, so neither direction has to read the article's present one.
class TArticleMove : public THistoryEntry {
public:
    TArticleMove(std::int32_t articleID, std::string from, std::string to)
        : articleID_(articleID), from_(std::move(from)), to_(std::move(to)) {}

    std::string Name() const override { return "Move Article"; }
    void Undo(TDocumentCore& core) override { SetArticleCategory(core, articleID_, from_); }
    void Redo(TDocumentCore& core) override { SetArticleCategory(core, articleID_, to_); }

private:
    std::int32_t articleID_;
    std::string from_;
    std::string to_;
};

}  // namespace

std::unique_ptr<THistoryEntry> TopicAdded(std::int32_t topicID) {
    // Only the ID is filled in, as the topic is still in the document; the first Undo removes it
    // and fills in the rest.
    TRemovedTopic present;
    present.Topic.ID = topicID;
    return std::make_unique<TTopicChange>(true, std::move(present));
}

// Needs the complete removed topic, since the first call on this entry restores from it.
std::unique_ptr<THistoryEntry> TopicDeleted(TRemovedTopic removed) {
    return std::make_unique<TTopicChange>(false, std::move(removed));
}

std::unique_ptr<THistoryEntry> ArticleDeleted(ArticleValues article) {
    return std::make_unique<TArticleDeletion>(std::move(article));
}

std::unique_ptr<THistoryEntry> ArticleMoved(std::int32_t articleID, std::string from,
                                            std::string to) {
    return std::make_unique<TArticleMove>(articleID, std::move(from), std::move(to));
}

}  // namespace qm::document
