#pragma once

#include <QDialog>
#include <QList>
#include <QTextBlockFormat>
#include <QTextOption>

class QComboBox;
class QDoubleSpinBox;
class QListWidget;

namespace qm::app {

// The editor measures in centimetres; its text document in pixels at 96
// per inch.
double CentimetresToPixels(double centimetres);
double PixelsToCentimetres(double pixels);

// "Paragraph": alignment and the left, right and first-line indents.
class TParagraphDialog final : public QDialog {
public:
    TParagraphDialog(QWidget* parent, const QTextBlockFormat& current);
    // The chosen settings, to merge into the selected paragraphs.
    QTextBlockFormat Format() const;

private:
    QComboBox* alignment_;
    QDoubleSpinBox* left_;
    QDoubleSpinBox* right_;
    QDoubleSpinBox* firstLine_;
};

// "Tabs": the tab stops of the selected paragraphs.
class TTabsDialog final : public QDialog {
public:
    TTabsDialog(QWidget* parent, const QList<QTextOption::Tab>& current);
    QList<QTextOption::Tab> Tabs() const;

private:
    void AddStop();
    void RemoveStop();

    QDoubleSpinBox* position_;
    QListWidget* stops_;
};

}  // namespace qm::app
