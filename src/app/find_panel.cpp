#include "app/find_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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
    Results->setWordWrap(true);
    Results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
        auto* label = new QLabel(ResultHtml(hit));
        label->setTextFormat(Qt::RichText);
        label->setContentsMargins(2, 2, 2, 2);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        item->setSizeHint(label->sizeHint());
        Results->setItemWidget(item, label);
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
