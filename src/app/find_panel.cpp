#include "app/find_panel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QVBoxLayout>

namespace qm::app {
namespace {

QString Escaped(const std::string& utf8) {
    return QString::fromStdString(utf8).toHtmlEscaped();
}

// Topic and title on the first line, the text around the hit below with
// the hit in bold.
QString ResultHtml(const search::TSearchHit& hit) {
    return QStringLiteral(
               "<b>%1</b> \u203a %2<br><span style='color:#555'>%3<b "
               "style='background:#ffe680;color:#000'>%4</b>%5</span>")
        .arg(Escaped(hit.Topic), Escaped(hit.Title), Escaped(hit.Snippet.Before),
             Escaped(hit.Snippet.Match), Escaped(hit.Snippet.After));
}

// Draws a result's rich text over the row's usual background. Only the rows
// in view are drawn, so a long list costs what a short one does; every row
// is two lines high, so none is laid out to be measured.
class TResultDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        row.text.clear();
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &row, painter, option.widget);
        QTextDocument text;
        text.setDefaultFont(option.font);
        text.setDocumentMargin(kMargin);
        QTextOption lines;
        lines.setWrapMode(QTextOption::NoWrap);
        text.setDefaultTextOption(lines);
        text.setHtml(index.data(TFindPanel::kResultHtmlRole).toString());
        painter->save();
        painter->translate(option.rect.topLeft());
        text.drawContents(painter, QRectF(0, 0, option.rect.width(), option.rect.height()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), 2 * option.fontMetrics.lineSpacing() + 2 * kMargin + 2};
    }

private:
    static constexpr int kMargin = 2;
};

}  // namespace

TFindPanel::TFindPanel(QWidget* parent, document::TDocumentCore& core)
    : QWidget(parent), follower_(core) {
    setObjectName(QStringLiteral("FindPanel"));
    // Room for a result's topic, title and snippet: the window grows by this
    // much when the panel docks, the article side keeping its own width.
    setMinimumWidth(250);
    Field = new QLineEdit(this);
    Field->setObjectName(QStringLiteral("FindField"));
    Field->setPlaceholderText(QStringLiteral("Find in all articles"));
    Field->setClearButtonEnabled(true);
    Count = new QLabel(this);
    Results = new QListWidget(this);
    Results->setObjectName(QStringLiteral("FindResults"));
    Results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Results->setUniformItemSizes(true);
    Results->setItemDelegate(new TResultDelegate(Results));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Field);
    layout->addWidget(Count);
    layout->addWidget(Results, 1);
    connect(Field, &QLineEdit::textChanged, this, &TFindPanel::Refresh);
    connect(Results, &QListWidget::itemActivated, this, &TFindPanel::Choose);
    connect(Results, &QListWidget::itemClicked, this, &TFindPanel::Choose);
}

void TFindPanel::Refresh() {
    const search::TSearchResults found =
        follower_.Search(Field->text().toStdString(), kShownResults);
    hits_ = found.Hits;
    Results->clear();
    for (const search::TSearchHit& hit : hits_) {
        auto* item = new QListWidgetItem(Results);
        // Plain text too, for the list's type-ahead and for screen readers.
        item->setText(
            QStringLiteral("%1 \u203a %2")
                .arg(QString::fromStdString(hit.Topic), QString::fromStdString(hit.Title)));
        item->setData(kResultHtmlRole, ResultHtml(hit));
    }
    if (Field->text().trimmed().isEmpty())
        Count->clear();
    else if (found.Total > hits_.size())
        Count->setText(
            QStringLiteral("%1 articles, the first %2 shown").arg(found.Total).arg(hits_.size()));
    else
        Count->setText(found.Total == 1 ? QStringLiteral("1 article")
                                        : QStringLiteral("%1 articles").arg(found.Total));
}

bool TFindPanel::ShowResult(int row) {
    if (row < 0 || std::size_t(row) >= hits_.size())
        return false;
    const search::TSearchHit hit = hits_[std::size_t(row)];
    if (!follower_.ShowArticle(hit)) {
        Refresh();
        return false;
    }
    emit resultChosen(hit);
    return true;
}

void TFindPanel::Choose(QListWidgetItem* item) {
    ShowResult(Results->row(item));
}

}  // namespace qm::app
