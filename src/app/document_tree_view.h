#pragma once

#include <QTreeView>
#include <functional>
#include <optional>

#include "table/data_link.h"

namespace qm::document {
class TDocumentCore;
}

namespace qm::app {

class TDocumentTreeModel;
class TUserPrompts;

// The data-aware tree: level 0 the topics, level 1 the current articles of
// each topic. Selecting a node moves the tables there; when the tables move
// by other means (navigator, search, commands) the selection follows, once
// the command is over. Before a node is drawn its font is set back to the
// tree's own and handed to OnCalcNodeAttributes with the node's level.
class TDocumentTreeView final : public QTreeView {
    Q_OBJECT
public:
    TDocumentTreeView(QWidget* parent, document::TDocumentCore& core, TUserPrompts& prompts);
    ~TDocumentTreeView() override;

    TDocumentTreeModel& Model() const { return *model_; }
    // Reads the document anew, keeping open the topics that were open.
    void ContentsChanged();
    // Brings the selection to where the tables stand now (what the tree
    // does by itself once the event loop runs).
    void FollowTables();
    // While frozen the tree draws from what it has read and leaves the
    // tables alone: work elsewhere has them. Following them waits till then.
    void SetFrozen(bool frozen);

    // The font a node is drawn with.
    QFont NodeFont(const QModelIndex& index) const;

    std::function<void(QFont& font, int level)> OnCalcNodeAttributes;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    // Hears of one table's moves.
    class TLink final : public table::TDataLink {
    public:
        TLink(TDocumentTreeView& tree, bool& moved) : tree_(tree), moved_(moved) {}

    protected:
        void ActiveChanged() override { Moved(); }
        void DataSetChanged() override { Moved(); }
        void DataSetScrolled(int) override { Moved(); }

    private:
        void Moved() {
            moved_ = true;
            tree_.TablesMoved();
        }

        TDocumentTreeView& tree_;
        bool& moved_;
    };

    void TablesMoved();
    void Select(const QModelIndex& index);

    document::TDocumentCore& core_;
    TUserPrompts& prompts_;
    TDocumentTreeModel* model_;
    bool topicsMoved_ = false;
    bool articlesMoved_ = false;
    TLink topicsLink_{*this, topicsMoved_};
    TLink articlesLink_{*this, articlesMoved_};
    bool followPending_ = false;
    bool followWaiting_ = false;
    bool selecting_ = false;
    // The topic the selection last followed, and the level last selected.
    std::optional<int> followedTopic_;
    int followedLevel_ = 0;
};

}  // namespace qm::app
