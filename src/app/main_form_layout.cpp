// The resize rule: the article controls grow with the window, the tree
// grows in height, and the controls below the editor keep their distances.
#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

#include "app/db_edit.h"
#include "app/db_navigator.h"
#include "app/db_rich_edit.h"
#include "app/document_tree_view.h"
#include "app/link_label.h"
#include "app/main_form.h"
#include "app/outside_change_bar.h"

namespace qm::app {
namespace {

// The rule's offsets were made for a window whose frame adds 3 pixels on
// every side and whose caption is 19 pixels high; the menu bar is the
// window's own. Measuring a desktop's real decorations instead would push
// the edits below the editor out of the client area under a thicker title
// bar, and give a different layout on every desktop.
constexpr int kFrameWidth = 2 * 3;
constexpr int kCaptionAndFrameHeight = 19 + 2 * 3;
// Between the outside-change bar and the editor below it.
constexpr int kBarGap = 4;

void SetLeft(QWidget* control, int left) {
    control->move(left, control->y());
}

void SetTop(QWidget* control, int top) {
    control->move(control->x(), top);
}

void SetWidth(QWidget* control, int width) {
    control->resize(width, control->height());
}

void SetHeight(QWidget* control, int height) {
    control->resize(control->width(), height);
}

}  // namespace

QSize TMainForm::OuterSize() const {
    return {width() + kFrameWidth, height() + kCaptionAndFrameHeight};
}

int TMainForm::DockedWidth() const {
    if (!FindDock || FindDock->isHidden() || FindDock->isFloating())
        return 0;
    return width() - client_->width();
}

void TMainForm::FormResize() {
    if (closing_ || !RichEdit)
        return;
    const int W = OuterSize().width() - DockedWidth();
    const int H = OuterSize().height();
    SetWidth(RichEdit, W - RichEdit->x() - 16);
    // The outside-change bar takes the editor's top while it is shown; the
    // editor's bottom, and all below it, stay where they are.
    if (OutsideChangeBar && !OutsideChangeBar->isHidden()) {
        const int bar = OutsideChangeBar->HeightFor(RichEdit->width());
        OutsideChangeBar->setGeometry(RichEdit->x(), kEditorTop, RichEdit->width(), bar);
        SetTop(RichEdit, kEditorTop + bar + kBarGap);
    } else {
        SetTop(RichEdit, kEditorTop);
    }
    SetHeight(RichEdit, H - RichEdit->y() - 137);
    SetHeight(TreeView, H - 101);
    SetTop(Panel1, RichEdit->y() + RichEdit->height());
    SetWidth(Panel1, RichEdit->width());
    SetWidth(EditTitle, RichEdit->width() - 40);
    SetWidth(EditSrc, EditTitle->width());
    SetTop(EditSrc, Panel1->y() + Panel1->height() + 8);
    SetTop(lblSrc, EditSrc->y() + 4);
    SetWidth(EditURL, EditSrc->width() - 25);
    SetTop(EditURL, EditSrc->y() + EditSrc->height() + 8);
    SetTop(lblURL, EditURL->y() + 4);
    SetLeft(SpdEdit, Panel1->width() - 39);
    SetLeft(Nav, Panel1->x() + 100);
    SetTop(Nav, Panel1->y());
    SetTop(URLLabel, lblURL->y());
    SetLeft(URLLabel, EditURL->x() + EditURL->width() + 8);
    // The toolbar lies along the top edge.
    SetWidth(ToolBar1, client_->width());
}

}  // namespace qm::app
