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

    // The font a node is drawn with.
    QFont NodeFont(const QModelIndex& index) const;

    std::function<void(QFont& font, int level)> OnCalcNodeAttributes;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    class TLink final : public table::TDataLink {
    public:
        explicit TLink(TDocumentTreeView& tree) : tree_(tree) {}

    protected:
        void ActiveChanged() override { tree_.TablesMoved(); }
        void DataSetChanged() override { tree_.TablesMoved(); }
        void RecordChanged(table::TField*) override { tree_.TablesMoved(); }

    private:
        TDocumentTreeView& tree_;
    };

    void TablesMoved();
    void Select(const QModelIndex& index);

    document::TDocumentCore& core_;
    TUserPrompts& prompts_;
    TDocumentTreeModel* model_;
    TLink topicsLink_{*this};
    TLink articlesLink_{*this};
    bool followPending_ = false;
    bool selecting_ = false;
    // Where the tables stood when the selection last followed them.
    std::optional<int> followedTopic_;
    std::optional<int> followedArticle_;
    int followedLevel_ = 0;
};

}  // namespace qm::app
