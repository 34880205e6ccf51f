#pragma once

#include <QAbstractItemModel>

#include "document/document_outline.h"

namespace qm::app {

// The document as two levels of rows for the tree: topics, and under each
// its articles' titles, read through the outline so that only what is
// shown is ever read. Level 0 rows carry no parent; an article row carries
// its topic's row.
class TDocumentTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TDocumentTreeModel(document::TDocumentCore& core, QObject* parent = nullptr);

    document::TDocumentOutline& Outline() { return outline_; }
    // Reads everything anew after the document's contents changed.
    void Reload();

    // 0 for a topic, 1 for an article.
    static int Level(const QModelIndex& index) { return index.parent().isValid() ? 1 : 0; }
    QModelIndex TopicIndex(int topic) const { return index(topic, 0); }
    QModelIndex ArticleIndex(int topic, int article) const {
        return index(article, 0, TopicIndex(topic));
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // The outline reads lazily, so asking it changes what it keeps.
    mutable document::TDocumentOutline outline_;
};

}  // namespace qm::app
