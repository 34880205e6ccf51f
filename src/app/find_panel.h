#pragma once

#include <QWidget>
#include <vector>

#include "document/search_follower.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace qm::app {

// Find in all articles: a search field and the list of what holds its text,
// searched again at every keystroke. Choosing a result asks the window to
// show it (resultChosen); the panel itself only moves the tables there.
class TFindPanel final : public QWidget {
    Q_OBJECT
public:
    // At most this many results are listed; the count line gives the rest.
    static constexpr std::size_t kShownResults = 200;
    // A result's lines as rich text, the hit marked: what its row draws.
    static constexpr int kResultHtmlRole = Qt::UserRole;

    TFindPanel(QWidget* parent, document::TDocumentCore& core);

    QLineEdit* Field = nullptr;
    QListWidget* Results = nullptr;
    QLabel* Count = nullptr;

    const std::vector<search::TSearchHit>& Hits() const { return hits_; }
    // Makes the result's topic and article current; false when it has gone
    // since the list was made.
    bool ShowResult(int row);
    // Searches the field's text again, for the document as it is now.
    void Refresh();

signals:
    void resultChosen(const search::TSearchHit& hit);

private:
    void Choose(QListWidgetItem* item);

    document::TSearchFollower follower_;
    std::vector<search::TSearchHit> hits_;
};

}  // namespace qm::app
