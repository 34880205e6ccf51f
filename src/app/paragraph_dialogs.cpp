/*
 * Two dialogs that edit paragraph settings in centimetres while the text document keeps them in
 * pixels, converting on the way in and again on the way out. Neither touches a document: the
 * caller passes in the current values, runs the dialog and, once it is accepted, reads Format or
 * Tabs and applies the result itself. The tabs dialog keeps its working state in the list widget,
 * where each item carries its exact pixel position beside the rounded text on display.
 */
#include "app/paragraph_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qm::app {
namespace {

// An inch is 2.54 cm, so one centimetre is about 37.8 pixels, and 48 pixels come out as 1.27 cm.
constexpr double kPixelsPerCentimetre = 96.0 / 2.54;

QDoubleSpinBox* CentimetreBox(QWidget* parent, double pixels, double minimum) {
    auto* box = new QDoubleSpinBox(parent);
    // The range has to be set before the value: a new spin box starts at a minimum of 0 and would
    // clamp a negative first-line indent to 0. Values beyond the range are clamped to its nearer
    // end, and the box rounds what it holds to hundredths of a centimetre.
    box->setRange(minimum, 50.0);
    box->setDecimals(2);
    box->setSingleStep(0.25);
    box->setSuffix(QStringLiteral(" cm"));
    box->setValue(PixelsToCentimetres(pixels));
    return box;
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QString StopText(double centimetres) {
    return QStringLiteral("%1 cm").arg(centimetres, 0, 'f', 2);
}

}  // namespace

double CentimetresToPixels(double centimetres) {
    return centimetres * kPixelsPerCentimetre;
}

double PixelsToCentimetres(double pixels) {
    return pixels / kPixelsPerCentimetre;
}

TParagraphDialog::TParagraphDialog(QWidget* parent, const QTextBlockFormat& current)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Paragraph"));
    alignment_ = new QComboBox(this);
    alignment_->addItem(QStringLiteral("Left"), int(Qt::AlignLeft));
    alignment_->addItem(QStringLiteral("Centre"), int(Qt::AlignHCenter));
    alignment_->addItem(QStringLiteral("Right"), int(Qt::AlignRight));
    alignment_->addItem(QStringLiteral("Justify"), int(Qt::AlignJustify));
    // AlignAbsolute lies inside the horizontal mask, so it is taken out; a right alignment
    // carrying that flag would otherwise match no entry. When nothing matches, findData gives -1
    // and the max below turns it into 0, which is Left.
    const int index = alignment_->findData(
        int(current.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute));
    alignment_->setCurrentIndex(std::max(0, index));
    left_ = CentimetreBox(this, current.leftMargin(), 0);
    right_ = CentimetreBox(this, current.rightMargin(), 0);
    // Unlike the two margins, the first line may go negative, which gives a hanging indent.
    firstLine_ = CentimetreBox(this, current.textIndent(), -50.0);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Alignment:"), alignment_);
    form->addRow(QStringLiteral("&Left indent:"), left_);
    form->addRow(QStringLiteral("&Right indent:"), right_);
    form->addRow(QStringLiteral("&First line:"), firstLine_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

// Sets just the four properties the dialog shows. When the result is merged into a paragraph, its
// other properties, such as tab stops, keep their values.
QTextBlockFormat TParagraphDialog::Format() const {
    QTextBlockFormat format;
    format.setAlignment(Qt::Alignment(alignment_->currentData().toInt()));
    format.setLeftMargin(CentimetresToPixels(left_->value()));
    format.setRightMargin(CentimetresToPixels(right_->value()));
    format.setTextIndent(CentimetresToPixels(firstLine_->value()));
    return format;
}

TTabsDialog::TTabsDialog(QWidget* parent, const QList<QTextOption::Tab>& current)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Tabs"));
    position_ = CentimetreBox(this, 0, 0);
    stops_ = new QListWidget(this);
    for (const QTextOption::Tab& tab : current) {
        auto* item = new QListWidgetItem(StopText(PixelsToCentimetres(tab.position)), stops_);
        // The position is stored unrounded, so a stop that is not touched goes back exactly as it
        // came; parsing the text would lose all but two decimals.
        item->setData(Qt::UserRole, tab.position);
    }
    auto* set = new QPushButton(QStringLiteral("&Set"), this);
    auto* clear = new QPushButton(QStringLiteral("&Clear"), this);
    auto* clearAll = new QPushButton(QStringLiteral("Clear &All"), this);
    connect(set, &QPushButton::clicked, this, &TTabsDialog::AddStop);
    connect(clear, &QPushButton::clicked, this, &TTabsDialog::RemoveStop);
    connect(clearAll, &QPushButton::clicked, stops_, &QListWidget::clear);
    auto* row = new QHBoxLayout;
    row->addWidget(position_);
    row->addWidget(set);
    row->addWidget(clear);
    row->addWidget(clearAll);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(stops_);
    layout->addWidget(OkCancel(this));
}

void TTabsDialog::AddStop() {
    const double pixels = CentimetresToPixels(position_->value());
    // Made without a parent list, because passing one would append the item at the end; insertItem
    // below gives the list ownership.
    auto* item = new QListWidgetItem(StopText(position_->value()));
    item->setData(Qt::UserRole, pixels);
    int row = 0;
    // Finds the first stop not left of the new one, relying on the list being in ascending order.
    // With stops at 2 and 5 cm, a new one at 3 cm passes the first, halts at the second and goes
    // in at row 1.
    while (row < stops_->count() && stops_->item(row)->data(Qt::UserRole).toDouble() < pixels)
        ++row;
    stops_->insertItem(row, item);
}

void TTabsDialog::RemoveStop() {
    // Deleting an item also takes it out of its list, and with no current item this deletes a null
    // pointer, which does nothing.
    delete stops_->currentItem();
}

QList<QTextOption::Tab> TTabsDialog::Tabs() const {
    QList<QTextOption::Tab> tabs;
    for (int row = 0; row < stops_->count(); ++row)
        tabs.append(QTextOption::Tab(stops_->item(row)->data(Qt::UserRole).toDouble(),
                                     QTextOption::LeftTab));
    return tabs;
}

}  // namespace qm::app
