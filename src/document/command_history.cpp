/*
 * Runs topic and article commands and keeps an entry for those that changed something, so they can
 * be reversed or repeated. Two deques hold the entries with the newest at the back; undoing or
 * redoing moves one entry across, and recording a new command empties the redo side. Observers on
 * both tables report stored topics and clear the history when records are replaced.
 */
#include "document/command_history.h"

#include "document/contents_transfer.h"
#include "document/history_entries.h"
#include "document/record_restoration.h"
#include "document/stored_articles.h"

namespace qm::document {
namespace {

// Whether the table has a stored record current, rather than none or a
// new one being inserted.
bool OnStoredRecord(const table::TDataSet& table) {
    return table.Active() && !table.IsEmpty() && table.State() != table::TDataSetState::dsInsert;
}

}  // namespace

TCommandHistory::TReplacementWatch::TReplacementWatch(TCommandHistory& history,
                                                      table::TDataSet& table)
    : history_(history) {
    Observe(&table);
}

void TCommandHistory::TReplacementWatch::RecordStored(table::TDataSet& table,
                                                      bool inserted) noexcept {
    // Both tables have a watch of this class, so the test on the table keeps article IDs out of
    // lastNewTopic_.
    if (inserted && &table == &history_.core_.TableIndex)
        history_.lastNewTopic_ = RecordID(table);
}

TCommandHistory::TCommandHistory(TDocumentCore& core, std::size_t depth)
    : core_(core),
      depth_(depth),
      topicsWatch_(*this, core.TableIndex),
      articlesWatch_(*this, core.TableMain) {}

void TCommandHistory::AddTopic(const std::string& name) {
    // Zero marks that nothing was stored; without the reset, a call that adds no topic would
    // record the previous one's ID again.
    lastNewTopic_ = 0;
    core_.AddTopic(name);
    if (lastNewTopic_ != 0)
        Record(TopicAdded(lastNewTopic_));
}

void TCommandHistory::DeleteTopic(bool confirmed) {
    if (!confirmed || !OnStoredRecord(core_.TableIndex)) {
        core_.DeleteTopic(confirmed);
        return;
    }
    Record(TopicDeleted(RemoveTopic(core_, RecordID(core_.TableIndex))));
}

void TCommandHistory::DeleteArticle() {
    if (!OnStoredRecord(core_.TableMain)) {
        core_.DeleteArticle();
        return;
    }
    Record(ArticleDeleted(RemoveArticle(core_, RecordID(core_.TableMain))));
}

bool TCommandHistory::MoveArticle(const std::string& category) {
    if (!OnStoredRecord(core_.TableMain))
        return core_.MoveArticle(category);
    const std::int32_t id = RecordID(core_.TableMain);
    // Read before the move, which overwrites the category that undoing needs.
    const std::optional<ArticleValues> stored = FindStoredArticle(core_.TableMain.Cursor(), id);
    const bool moved = core_.MoveArticle(category);
    if (moved && stored)
        Record(ArticleMoved(id, stored->Category, category));
    return moved;
}

std::string TCommandHistory::UndoName() const {
    return undo_.empty() ? std::string() : undo_.back()->Name();
}

std::string TCommandHistory::RedoName() const {
    return redo_.empty() ? std::string() : redo_.back()->Name();
}

void TCommandHistory::Undo() {
    Move(undo_, redo_, &THistoryEntry::Undo);
}

void TCommandHistory::Redo() {
    Move(redo_, undo_, &THistoryEntry::Redo);
}

void TCommandHistory::Clear() {
    undo_.clear();
    redo_.clear();
}

void TCommandHistory::Record(std::unique_ptr<THistoryEntry> entry) {
    redo_.clear();
    undo_.push_back(std::move(entry));
    // At depth 50 the 51st entry pushes out the oldest; at depth 0 nothing is kept.
    if (undo_.size() > depth_)
        undo_.pop_front();
}

void TCommandHistory::Move(std::deque<std::unique_ptr<THistoryEntry>>& from,
                           std::deque<std::unique_ptr<THistoryEntry>>& to, TStep step) {
    if (from.empty())
        return;
    // Taken out before the step runs, so an entry whose step raises is dropped rather than
    // retried. The document is by then already marked modified.
    std::unique_ptr<THistoryEntry> entry = std::move(from.back());
    from.pop_back();
    core_.DocumentModified = true;
    ((*entry).*step)(core_);
    to.push_back(std::move(entry));
}

}  // namespace qm::document
