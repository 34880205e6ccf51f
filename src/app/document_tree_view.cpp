/*
 * Keeps the tree's selection and the position of the document's two tables in step, in both
 * directions. A node the user selects moves the tables at once through the outline. Moves of the
 * tables set a flag per table and queue one FollowTables call, which picks the node to select. The
 * selecting_ flag marks changes made by the tree itself, so that these do not move the tables in
 * turn.
 */
#include "app/document_tree_view.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <set>
#include <string>
#include <utility>

#include "app/document_tree_model.h"
#include "app/error_report.h"
#include "document/document_core.h"

namespace qm::app {
namespace {

// Sets each node's font as it is drawn (and measured).
class TNodeDelegate final : public QStyledItemDelegate {
public:
    explicit TNodeDelegate(TDocumentTreeView& tree) : QStyledItemDelegate(&tree), tree_(tree) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font = tree_.NodeFont(index);
        // The metrics must follow the font, since the base class filled them in for the old one
        // and text is measured and shortened by them.
        option->fontMetrics = QFontMetrics(option->font);
    }

private:
    TDocumentTreeView& tree_;
};

}  // namespace

TDocumentTreeView::TDocumentTreeView(QWidget* parent, document::TDocumentCore& core,
                                     TUserPrompts& prompts)
    : QTreeView(parent),
      core_(core),
      prompts_(prompts),
      model_(new TDocumentTreeModel(core, this)) {
    setModel(model_);
    setItemDelegate(new TNodeDelegate(*this));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setStretchLastSection(true);
    topicsLink_.SetDataSource(&core_.DataIndex);
    articlesLink_.SetDataSource(&core_.DataMain);
}

TDocumentTreeView::~TDocumentTreeView() = default;

QFont TDocumentTreeView::NodeFont(const QModelIndex& index) const {
    QFont font = this->font();
    if (OnCalcNodeAttributes)
        OnCalcNodeAttributes(font, TDocumentTreeModel::Level(index));
    return font;
}

void TDocumentTreeView::ContentsChanged() {
    document::TDocumentOutline& outline = model_->Outline();
    // Open topics are remembered by name because rows may shift in the reload. Topics sharing a
    // name are all opened if one of them was, and a renamed topic comes back closed.
    std::set<std::string> expanded;
    for (int topic = 0; topic < model_->rowCount(); ++topic) {
        if (isExpanded(model_->TopicIndex(topic)))
            expanded.insert(outline.TopicName(topic));
    }
    selecting_ = true;
    model_->Reload();
    for (int topic = 0; !expanded.empty() && topic < outline.TopicCount(); ++topic) {
        if (expanded.count(outline.TopicName(topic)) != 0)
            expand(model_->TopicIndex(topic));
    }
    selecting_ = false;
    // The reset leaves no current node, so a follow is queued to select one again.
    TablesMoved();
}

// However many moves a command causes, one call is queued; it runs from the event loop and sees
// the tables where they came to rest.
void TDocumentTreeView::TablesMoved() {
    if (followPending_)
        return;
    followPending_ = true;
    QMetaObject::invokeMethod(this, &TDocumentTreeView::FollowTables, Qt::QueuedConnection);
}

void TDocumentTreeView::SetFrozen(bool frozen) {
    model_->Outline().SetFrozen(frozen);
    // A follow that came due during the freeze left followWaiting_ set; it is cleared and queued
    // once here.
    if (!frozen && std::exchange(followWaiting_, false))
        TablesMoved();
}

void TDocumentTreeView::FollowTables() {
    followPending_ = false;
    // Returning before the moved flags are taken keeps them for the follow after the thaw.
    if (model_->Outline().Frozen()) {
        followWaiting_ = true;
        return;
    }
    const bool topicsMoved = std::exchange(topicsMoved_, false);
    const bool articlesMoved = std::exchange(articlesMoved_, false);
    const document::TDocumentOutline& outline = model_->Outline();
    const std::optional<int> topic = outline.CurrentTopic();
    const std::optional<int> article = outline.CurrentArticle();
    const bool otherTopic = topic != followedTopic_;
    followedTopic_ = topic;
    const QModelIndex current = currentIndex();
    if (!topic) {
        Select({});
        return;
    }
    const QModelIndex topicNode = model_->TopicIndex(*topic);
    // Another topic shows as its node; a move among the articles shows the
    // article; after the tree was read anew the same kind of node as before.
    if (otherTopic) {
        Select(topicNode);
    } else if (articlesMoved) {
        // Without a current article the selection stays where it is, unless there is none.
        if (article)
            Select(model_->ArticleIndex(*topic, *article));
        else if (!current.isValid())
            Select(topicNode);
    } else if (topicsMoved || !current.isValid()) {
        // If an article was selected before a reload and neither table has moved since, the
        // article node is selected again; if the topics table has moved, the topic node is.
        Select(followedLevel_ == 1 && article && !topicsMoved
                   ? model_->ArticleIndex(*topic, *article)
                   : topicNode);
    }
}

void TDocumentTreeView::Select(const QModelIndex& index) {
    selecting_ = true;
    if (index.isValid()) {
        // The topic is opened first, as scrolling cannot reach a row inside a closed one.
        if (TDocumentTreeModel::Level(index) == 1)
            expand(index.parent());
        setCurrentIndex(index);
        scrollTo(index);
        // Clearing the selection leaves the level alone, so a later follow still knows which kind
        // of node was selected.
        followedLevel_ = TDocumentTreeModel::Level(index);
    } else {
        setCurrentIndex({});
    }
    selecting_ = false;
}

void TDocumentTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    // Without the selecting_ test, following the tables would send them to the node just selected.
    if (selecting_ || !current.isValid())
        return;
    RunReported(prompts_, [&] {
        document::TDocumentOutline& outline = model_->Outline();
        if (TDocumentTreeModel::Level(current) == 0)
            outline.GoToTopic(current.row());
        else
            outline.GoToArticle(current.parent().row(), current.row());
    });
    // The tables stand where the user chose; that is no move to follow.
    followedTopic_ = model_->Outline().CurrentTopic();
    followedLevel_ = TDocumentTreeModel::Level(current);
    // Going to the node may have set these flags through the links and queued a follow. Cleared,
    // they leave it nothing to do; otherwise a click on a topic could jump on to its current
    // article.
    topicsMoved_ = false;
    articlesMoved_ = false;
}

}  // namespace qm::app
