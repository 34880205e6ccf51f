/*
 * Turns the state of the file on disk, together with whether the document has unsaved changes,
 * into one message and the buttons that fit it. The bar does no reloading or saving: each click is
 * passed on as a signal for the owner to act on. Showing and hiding both run through setVisible,
 * which signals real changes so that the window can lay itself out again, using HeightFor for the
 * space needed.
 */
#include "app/outside_change_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace qm::app {

TOutsideChangeBar::TOutsideChangeBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("OutsideChangeBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(255, 244, 206));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    Message = new QLabel(this);
    // A narrow editor gets a taller bar rather than a cut message.
    Message->setWordWrap(true);
    row->addWidget(Message, 1);
    // Connects the button's click straight to one of the bar's own signals, so no slot is needed
    // in between.
    const auto button = [this, row](const QString& text, void (TOutsideChangeBar::*clicked)()) {
        auto* control = new QPushButton(text, this);
        row->addWidget(control);
        connect(control, &QPushButton::clicked, this, clicked);
        return control;
    };
    ReloadButton = button(QStringLiteral("Reload"), &TOutsideChangeBar::reloadClicked);
    DiscardButton =
        button(QStringLiteral("Reload (discard my changes)"), &TOutsideChangeBar::discardClicked);
    KeepButton = button(QStringLiteral("Keep mine"), &TOutsideChangeBar::keepClicked);
    SaveButton = button(QStringLiteral("Save"), &TOutsideChangeBar::saveClicked);
    // Without an explicit hide, a child widget is shown along with its parent.
    hide();
}

void TOutsideChangeBar::Show(filesafety::TDiskState state, bool modified) {
    if (state == filesafety::TDiskState::Unchanged) {
        hide();
        return;
    }
    const bool missing = state == filesafety::TDiskState::Missing;
    Message->setText(missing ? QStringLiteral("The file was deleted or moved away. Save "
                                              "writes it back.")
                             : QStringLiteral("The file was changed by another program."));
    // A changed file offers Reload alone when nothing is unsaved, otherwise the choice between
    // discarding and keeping; a missing file offers Save alone, whatever `modified` says.
    ReloadButton->setVisible(!missing && !modified);
    DiscardButton->setVisible(!missing && modified);
    KeepButton->setVisible(!missing && modified);
    SaveButton->setVisible(missing);
    show();
}

int TOutsideChangeBar::HeightFor(int width) const {
    // heightForWidth gives -1 when the layout's height does not depend on its width; the size hint
    // serves then.
    const int wrapped = heightForWidth(width);
    return wrapped > 0 ? wrapped : sizeHint().height();
}

void TOutsideChangeBar::setVisible(bool visible) {
    // True when the call flips the state: showing while hidden, or hiding while not. It must be
    // read before the base call, which changes what isHidden returns.
    const bool changed = visible == isHidden();
    QFrame::setVisible(visible);
    if (changed)
        emit visibilityChanged();
}

}  // namespace qm::app
