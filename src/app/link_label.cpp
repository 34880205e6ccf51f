/*
 * Makes a label act as a link: a left press and release inside it hands the stored address to
 * OpenAddress, while palette and font keep the link look.
 */
#include "app/link_label.h"

#include <QMouseEvent>

#include "app/web_address.h"

namespace qm::app {

TLinkLabel::TLinkLabel(const QString& caption, QWidget* parent, TUserPrompts& prompts)
    : QLabel(caption, parent), prompts_(prompts) {
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    UpdateLook();
}

// The Disabled colour group is left alone, so a disabled label does not turn blue.
void TLinkLabel::UpdateLook() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, Qt::blue);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::blue);
    setPalette(palette);
}

void TLinkLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // setFont raises another FontChange; the underline test ends that recursion.
    if (event->type() == QEvent::FontChange && !font().underline()) {
        QFont underlined = font();
        underlined.setUnderline(true);
        setFont(underlined);
    }
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the label and released outside opens nothing.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click && isEnabled())
        OpenAddress(prompts_, address_);
}

}  // namespace qm::app
