// Find in all articles: the panel docked beside the tree and the way a
// chosen result is shown.
#include <QDockWidget>
#include <QLineEdit>
#include <QTextCursor>

#include "app/db_edit.h"
#include "app/db_rich_edit.h"
#include "app/document_tree_view.h"
#include "app/find_panel.h"
#include "app/main_form.h"

namespace qm::app {

// Sets up a hidden dock for searching all articles and leads from a chosen result to its text. The
// panel emits resultChosen, and ShowFoundText selects the hit in the editor or in the field it was
// found in.
void TMainForm::BuildFindPanel() {
    FindDock = new QDockWidget(QStringLiteral("Find in All Articles"), this);
    FindDock->setObjectName(QStringLiteral("FindDock"));
    FindDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    FindPanel = new TFindPanel(FindDock, Core());
    FindDock->setWidget(FindPanel);
    addDockWidget(Qt::LeftDockWidgetArea, FindDock);
    FindDock->hide();
    connect(FindPanel, &TFindPanel::resultChosen, this, &TMainForm::ShowFoundText);
}

void TMainForm::FindInAll1Click() {
    FindDock->show();
    FindDock->raise();
    // Focus and selection let a new term replace the old one at once.
    FindPanel->Field->setFocus();
    FindPanel->Field->selectAll();
}

void TMainForm::ShowFoundText(const search::TSearchHit& hit) {
    // Comes first, since the hit's positions count within the current article.
    TreeView->ShowCurrentArticle();
    const int start = int(hit.Start);
    const int length = int(hit.Length);
    switch (hit.Field) {
        case search::TSearchField::Body: {
            QTextCursor cursor(RichEdit->document());
            // The count includes the closing paragraph mark, so the last valid position is one
            // less. For "Hello" it is 5, and a hit at 3 of length 4 selects 3 to 5.
            const int end = RichEdit->document()->characterCount() - 1;
            cursor.setPosition(std::min(start, end));
            cursor.setPosition(std::min(start + length, end), QTextCursor::KeepAnchor);
            RichEdit->setTextCursor(cursor);
            RichEdit->ensureCursorVisible();
            RichEdit->setFocus();
            return;
        }
        case search::TSearchField::Title:
            EditTitle->setFocus();
            EditTitle->setSelection(start, length);
            return;
        case search::TSearchField::Source:
            EditSrc->setFocus();
            EditSrc->setSelection(start, length);
            return;
        case search::TSearchField::URL:
            EditURL->setFocus();
            EditURL->setSelection(start, length);
            return;
    }
}

}  // namespace qm::app
