/*
 * Supplies toolbar and program icons, each drawn in code and, where a standard name exists,
 * replaced by the desktop theme's own. PictureIcon draws a picture at several sizes and hands the
 * result to Qt as the fallback for the themed icon. The shape helpers and Draw work in fixed
 * coordinates on a small square, and DrawnPicture scales the painter to the size wanted. Helpers
 * set the pen or brush they need and leave it set, so the order of calls matters: what follows
 * either sets its own or draws with what was left.
 */
#include "app/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qm::app {
namespace {

// Drawings are made on a 32-unit square and scaled.
constexpr double kUnit = 32.0;

// Colours, unlike pixmaps, may be built before the application object exists, so they can be
// constants at namespace scope.
const QColor kInk(60, 60, 70);
const QColor kPaper(250, 250, 245);
const QColor kBlue(52, 101, 164);
const QColor kGreen(78, 154, 6);
const QColor kRed(204, 0, 0);
const QColor kYellow(237, 212, 0);
const QColor kFolder(233, 185, 110);

// A sheet from 7 to 26 across and 3 to 29 down; the two lines at the end draw the fold of the cut
// corner.
void Page(QPainter& p) {
    QPainterPath page;
    page.moveTo(7, 3);
    page.lineTo(20, 3);
    page.lineTo(26, 9);
    page.lineTo(26, 29);
    page.lineTo(7, 29);
    page.closeSubpath();
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawPath(page);
    p.drawLine(QPointF(20, 3), QPointF(20, 9));
    p.drawLine(QPointF(20, 9), QPointF(26, 9));
}

void Lines(QPainter& p, double top, int count) {
    p.setPen(QPen(kInk.lighter(160), 1.2));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(10, top + i * 4), QPointF(23, top + i * 4));
}

void Folder(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kFolder);
    QPainterPath folder;
    folder.moveTo(3, 8);
    folder.lineTo(12, 8);
    folder.lineTo(14, 11);
    folder.lineTo(29, 11);
    folder.lineTo(29, 27);
    folder.lineTo(3, 27);
    folder.closeSubpath();
    p.drawPath(folder);
}

// The round caps add half the pen width to each end: an arm of 5 around 24 reaches from 17.5 to
// 30.5, just inside the square.
void Plus(QPainter& p, QPointF centre, double arm, const QColor& colour) {
    p.setPen(QPen(colour, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    p.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
}

// The arm is measured along each axis, so the strokes come out longer than those of a Plus with
// the same arm.
void Cross(QPainter& p, QPointF centre, double arm, const QColor& colour) {
    p.setPen(QPen(colour, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    p.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
}

// Points towards tipX: a tip at 9 with its base at 23 points left, and the two swapped point
// right. The height, 7 to 25, equals that of Bar, so the two line up.
void Triangle(QPainter& p, double tipX, double baseX) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF({QPointF(tipX, 16), QPointF(baseX, 7), QPointF(baseX, 25)}));
}

void Bar(QPainter& p, double x) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRect(QRectF(x, 7, 3, 18));
}

void Book(QPainter& p) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(5, 3, 22, 26), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 7, 15, 18));
    p.setPen(QPen(kBlue, 3.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 15), 5, 5);
    p.drawLine(QPointF(18, 18), QPointF(22, 23));
}

// A value without a case here draws nothing and leaves the picture transparent.
void Draw(QPainter& p, TPicture picture) {
    switch (picture) {
        case TPicture::NewFile:
            Page(p);
            Plus(p, {24, 24}, 5, kGreen);
            break;
        case TPicture::OpenFile:
            Folder(p);
            // The outline pen set by Folder still applies to the sheet and the front flap. The
            // sheet ends at 15, where the flap begins, so it seems to stand inside the folder.
            p.setBrush(kPaper);
            p.drawRect(QRectF(8, 5, 16, 10));
            p.setBrush(kFolder.lighter(110));
            p.drawPolygon(
                QPolygonF({QPointF(3, 27), QPointF(8, 15), QPointF(31, 15), QPointF(29, 27)}));
            break;
        case TPicture::SaveFile:
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(kBlue);
            p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
            p.setBrush(kPaper);
            p.drawRect(QRectF(8, 4, 16, 10));
            p.setBrush(kInk.lighter(150));
            // Ends at 28, flush with the lower edge of the blue square.
            p.drawRect(QRectF(10, 19, 12, 9));
            break;
        case TPicture::CloseFile:
            Page(p);
            Lines(p, 13, 3);
            Cross(p, {23, 23}, 4.5, kRed);
            break;
        case TPicture::NewTopic:
            Folder(p);
            Plus(p, {22, 20}, 5, kGreen);
            break;
        case TPicture::NewArticle:
            Page(p);
            Lines(p, 13, 3);
            Plus(p, {23, 23}, 5, kGreen);
            break;
        case TPicture::Search:
            // The handle goes first because it starts about 8.5 units from the lens centre, inside
            // the radius of 9; the lens then covers that end.
            p.setPen(QPen(kInk, 4.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(19, 19), QPointF(28, 28));
            p.setPen(QPen(kInk, 2.0));
            p.setBrush(QColor(200, 225, 250));
            p.drawEllipse(QPointF(13, 13), 9, 9);
            break;
        case TPicture::Print:
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(kPaper);
            p.drawRect(QRectF(9, 3, 14, 10));
            // The body hides the lower edge of the sheet going in, and the sheet coming out is
            // drawn over the body, so these three must keep their order.
            p.setBrush(kInk.lighter(170));
            p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
            p.setBrush(kPaper);
            p.drawRect(QRectF(9, 20, 14, 9));
            Lines(p, 23, 2);
            break;
        case TPicture::About:
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            p.drawEllipse(QPointF(16, 16), 13, 13);
            p.setBrush(kPaper);
            p.drawEllipse(QPointF(16, 9.5), 2.2, 2.2);
            p.drawRoundedRect(QRectF(14, 13.5, 4, 11), 1.5, 1.5);
            break;
        case TPicture::Quit:
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(kFolder.darker(120));
            p.drawRect(QRectF(5, 3, 14, 26));
            p.setPen(QPen(kRed, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(QPointF(14, 16), QPointF(28, 16));
            p.drawPolyline(QPolygonF({QPointF(23, 11), QPointF(28, 16), QPointF(23, 21)}));
            break;
        case TPicture::First:
            // The bar covers 7 to 10 and the triangle's tip is at 10, so they touch. Last mirrors
            // this, with tip and bar meeting at 22.
            Bar(p, 7);
            Triangle(p, 10, 24);
            break;
        case TPicture::Prior:
            Triangle(p, 9, 23);
            break;
        case TPicture::Next:
            Triangle(p, 23, 9);
            break;
        case TPicture::Last:
            Triangle(p, 22, 8);
            Bar(p, 22);
            break;
        case TPicture::Insert:
            Plus(p, {16, 16}, 9, kBlue);
            break;
        case TPicture::Delete:
            p.setPen(QPen(kBlue, 3.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(7, 16), QPointF(25, 16));
            break;
        case TPicture::Edit:
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            p.drawPolygon(QPolygonF({QPointF(16, 7), QPointF(26, 24), QPointF(6, 24)}));
            break;
        case TPicture::Post:
            p.setPen(QPen(kGreen, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // A polyline is not filled, so a brush left from earlier does not matter.
            p.drawPolyline(QPolygonF({QPointF(7, 17), QPointF(13, 23), QPointF(25, 9)}));
            break;
        case TPicture::Cancel:
            Cross(p, {16, 16}, 8, kRed);
            break;
        case TPicture::Program:
            Book(p);
            break;
    }
}

}  // namespace

// Names follow the freedesktop icon naming scheme. An empty answer means that the drawn picture is
// used whatever the theme, as for the record navigation buttons and the program's own icon.
QString ThemeName(TPicture picture) {
    switch (picture) {
        case TPicture::NewFile:
            return QStringLiteral("document-new");
        case TPicture::OpenFile:
            return QStringLiteral("document-open");
        case TPicture::SaveFile:
            return QStringLiteral("document-save");
        case TPicture::CloseFile:
            return QStringLiteral("window-close");
        case TPicture::NewTopic:
            return QStringLiteral("folder-new");
        case TPicture::NewArticle:
            return QStringLiteral("list-add");
        case TPicture::Search:
            return QStringLiteral("edit-find");
        case TPicture::Print:
            return QStringLiteral("document-print");
        case TPicture::About:
            return QStringLiteral("help-about");
        case TPicture::Quit:
            return QStringLiteral("application-exit");
        default:
            return {};
    }
}

QPixmap DrawnPicture(TPicture picture, int size) {
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so the background has to be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // kUnit is a double, which keeps the division from truncating: size 16 gives a scale of 0.5,
    // where whole numbers would give 0. At size 48 the scale is 1.5 and the centre, 16, lands on
    // pixel 24.
    painter.scale(size / kUnit, size / kUnit);
    Draw(painter, picture);
    return pixmap;
}

QIcon PictureIcon(TPicture picture) {
    QIcon drawn;
    // Each size is drawn from the shapes instead of being resampled from another bitmap, which
    // keeps thin outlines clear in small icons.
    for (const int size : {16, 24, 32, 48, 64})
        drawn.addPixmap(DrawnPicture(picture, size));
    const QString name = ThemeName(picture);
    // The theme's icon wins when the theme has one of that name; otherwise Qt returns the drawn
    // one.
    return name.isEmpty() ? drawn : QIcon::fromTheme(name, drawn);
}

}  // namespace qm::app
