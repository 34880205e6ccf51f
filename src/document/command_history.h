#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "document/document_core.h"
#include "table/dataset_observer.h"

namespace qm::document {

// One recorded command: what it changed, kept so that it can be undone and
// done again.
class THistoryEntry {
public:
    virtual ~THistoryEntry() = default;
    // The command's name for the menu ("Delete Topic").
    virtual std::string Name() const = 0;
    virtual void Undo(TDocumentCore& core) = 0;
    virtual void Redo(TDocumentCore& core) = 0;
};

// Undo and redo for the commands that destroy or rearrange: add topic,
// delete topic (with its articles), delete article and move article. The
// desktop program runs these commands through the history instead of the
// core; undoing puts the records back with every value and their IDs and
// makes them current, and leaves the document modified. Typing in the
// editor keeps the editor's own undo. The history holds the latest
// commands up to its depth and is emptied whenever the document's tables
// are emptied or loaded (New, Close, Open).
class TCommandHistory {
public:
    static constexpr std::size_t kDefaultDepth = 50;

    explicit TCommandHistory(TDocumentCore& core, std::size_t depth = kDefaultDepth);

    // The core's commands of the same names, recorded when they change
    // something.
    void AddTopic(const std::string& name);
    void DeleteTopic(bool confirmed);
    void DeleteArticle();
    // What the core's MoveArticle returns.
    bool MoveArticle(const std::string& category);

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // The name of the command Undo or Redo would take back or do again;
    // empty when there is none.
    std::string UndoName() const;
    std::string RedoName() const;
    // An entry whose records have gone (changed by means the history does
    // not record) raises EHistoryError and is dropped.
    void Undo();
    void Redo();
    void Clear();

private:
    // Empties the history when its table is emptied or loaded.
    class TReplacementWatch : public table::TDataSetObserver {
    public:
        TReplacementWatch(TCommandHistory& history, table::TDataSet& table);
        void RecordStored(table::TDataSet& table, bool inserted) noexcept override;
        void RecordRemoved(table::TDataSet&) noexcept override {}
        void RecordsReplaced(table::TDataSet&) noexcept override { history_.Clear(); }

    private:
        TCommandHistory& history_;
    };

    void Record(std::unique_ptr<THistoryEntry> entry);
    using TStep = void (THistoryEntry::*)(TDocumentCore&);
    void Move(std::deque<std::unique_ptr<THistoryEntry>>& from,
              std::deque<std::unique_ptr<THistoryEntry>>& to, TStep step);

    TDocumentCore& core_;
    std::size_t depth_;
    std::deque<std::unique_ptr<THistoryEntry>> undo_;
    std::deque<std::unique_ptr<THistoryEntry>> redo_;
    // The ID of the last topic the topics table stored as new.
    std::int32_t lastNewTopic_ = 0;
    TReplacementWatch topicsWatch_;
    TReplacementWatch articlesWatch_;
};

}  // namespace qm::document
