/*
 * Builds the About dialog in code at fixed pixel positions and supplies the clickable labels it
 * uses. Qt's parent-child ownership holds everything together: the labels belong to the raised
 * panel, the panel and the OK button to the dialog, and closing the dialog destroys them all. A
 * link changes its look as the mouse enters and leaves, and passes its address to OpenAddress when
 * a left click ends on it. The prompts object is held by reference throughout, so it must outlive
 * the dialog.
 */
#include "app/about_box.h"

#include <QEnterEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPushButton>

#include "app/icons.h"
#include "app/web_address.h"

namespace qm::app {
namespace {

// The parent owns the label, so callers may ignore the result. The position is relative to the
// parent, not to the dialog.
QLabel* Picture(QWidget* parent, TPicture picture, int left, int top) {
    auto* label = new QLabel(parent);
    label->setPixmap(PictureIcon(picture).pixmap(32, 32));
    label->setGeometry(left, top, 32, 32);
    return label;
}

}  // namespace

THoverLink::THoverLink(const QString& caption, QString address, QWidget* parent,
                       TUserPrompts& prompts)
    : QLabel(caption, parent), address_(std::move(address)), prompts_(prompts) {
    setCursor(Qt::PointingHandCursor);
    // Applies the resting colour at once; otherwise the link would look like plain text until the
    // mouse had passed over it.
    SetHovered(false);
}

// Sets both colour and underline for either state, so each call fully undoes the other and
// repeated calls do no harm.
void THoverLink::SetHovered(bool hovered) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, hovered ? QColor(Qt::white) : QColor(Qt::blue));
    setPalette(palette);
    QFont font = this->font();
    font.setUnderline(hovered);
    setFont(font);
}

void THoverLink::enterEvent(QEnterEvent* event) {
    SetHovered(true);
    QLabel::enterEvent(event);
}

void THoverLink::leaveEvent(QEvent* event) {
    SetHovered(false);
    QLabel::leaveEvent(event);
}

void THoverLink::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Qt sends the release to the widget that took the press, even if the mouse has moved off it
    // since. The bounds test lets the user abandon a click by dragging away before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OpenAddress(prompts_, address_);
}

TAboutBox::TAboutBox(QWidget* parent, TUserPrompts& prompts) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Quillmere 1.0..."));
    // Closing deletes the object, so the dialog must be created with new, and pointers to it or
    // its labels are dead afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(298, 311);

    auto* panel = new QFrame(this);
    panel->setGeometry(8, 8, 281, 257);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);

    Picture(panel, TPicture::Program, 40, 16);
    ProductName = new QLabel(QStringLiteral("Quillmere 1.0"), panel);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont product(QStringLiteral("Arial"));
    product.setPixelSize(21);
    product.setBold(true);
    ProductName->setFont(product);
    ProductName->setGeometry(88, 16, 151, 24);
    ProductName->adjustSize();
    // With no blur, the effect draws a sharp white copy one pixel down and to the right, which
    // makes the name look embossed. The label takes ownership of the effect.
    auto* shadow = new QGraphicsDropShadowEffect(ProductName);
    shadow->setBlurRadius(0);
    shadow->setOffset(1, 1);
    shadow->setColor(Qt::white);
    ProductName->setGraphicsEffect(shadow);

    Version = new QLabel(QStringLiteral("February 2001"), panel);
    Version->setObjectName(QStringLiteral("Version"));
    Version->move(88, 40);
    Version->adjustSize();

    Comments = new QLabel(QStringLiteral("Quillmere is free of charge. You may\n"
                                         "give it to anyone, provided it is\n"
                                         "not modified. It comes without any\n"
                                         "support: you use it at your own risk.\n"
                                         "Error reports, suggestions and any\n"
                                         "other thoughts are always welcome;\n"
                                         "write to the address below."),
                          panel);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setGeometry(40, 104, 216, 91);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Labels take the room their text needs in the font the desktop has:
    // a substitute font may run wider than the one the layout was drawn in.
    Comments->adjustSize();

    MakerLink = new THoverLink(QStringLiteral("Tamberlow Software"),
                               QString::fromLatin1(kMakerPage), panel, prompts);
    MakerLink->setGeometry(80, 208, 100, 13);
    MakerLink->adjustSize();
    // The single arg call fills only the lowest-numbered marker, %1. The %20 is an escaped blank,
    // but a second arg call would take it for a marker and overwrite it.
    MailLink = new THoverLink(
        QStringLiteral("Send Me Mail"),
        QStringLiteral("mailto:%1?SUBJECT=Quillmere%201.0").arg(QString::fromLatin1(kMakerMail)),
        panel, prompts);
    MailLink->setGeometry(143, 228, 62, 13);
    MailLink->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Right-aligned: it grows to the left.
    const int right = MailLink->geometry().right();
    MailLink->adjustSize();
    // QRect::right() is left + width - 1, hence the + 1. The right edge starts at 143 + 62 - 1 =
    // 204; if the text needs 80 pixels, the label moves to 205 - 80 = 125 and still ends at 204.
    MailLink->move(right + 1 - MailLink->width(), MailLink->y());
    Picture(panel, TPicture::NewTopic, 216, 208);
    Picture(panel, TPicture::NewArticle, 40, 208);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 276, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::close);
}

}  // namespace qm::app
