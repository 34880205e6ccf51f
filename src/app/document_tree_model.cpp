/*
 * Presents the document outline to Qt's views as a two-level item model without node objects of
 * its own. Counts and texts come from the outline on request, and an index carries in its internal
 * id what is needed to find its parent again.
 */
#include "app/document_tree_model.h"

#include "app/stored_text.h"

namespace qm::app {
namespace {

// Article rows keep their topic's row + 1 as internal id; topic rows 0.
constexpr quintptr kTopicRow = 0;

}  // namespace

TDocumentTreeModel::TDocumentTreeModel(document::TDocumentCore& core, QObject* parent)
    : QAbstractItemModel(parent), outline_(core) {}

void TDocumentTreeModel::Reload() {
    // The reset pair makes views drop their indexes, which hold bare row numbers and could point
    // at other rows afterwards.
    beginResetModel();
    outline_.Reset();
    endResetModel();
}

QModelIndex TDocumentTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < outline_.TopicCount() ? createIndex(row, 0, kTopicRow) : QModelIndex();
    // The level is tested first because an article's row must not be passed to the outline as a
    // topic's row.
    if (Level(parent) != 0 || row >= outline_.ArticleCount(parent.row()))
        return {};
    // The added 1 keeps topic row 0 apart from kTopicRow: an article under topic 3 gets id 4, and
    // parent() takes 1 off to return to row 3.
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex TDocumentTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kTopicRow)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kTopicRow);
}

int TDocumentTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return outline_.TopicCount();
    return Level(parent) == 0 ? outline_.ArticleCount(parent.row()) : 0;
}

int TDocumentTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool TDocumentTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TDocumentTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    if (Level(index) == 0)
        return FromStored(outline_.TopicName(index.row()));
    return FromStored(outline_.ArticleTitle(index.parent().row(), index.row()));
}

}  // namespace qm::app
