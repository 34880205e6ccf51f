/*
 * Lists the stored category names and asks the document core to move the current article to the
 * one picked. The constructor places the controls at fixed coordinates, fills the list, then
 * applies the tree's category font. It reads the settings only while it runs, but keeps references
 * to the core and the prompts, which must therefore outlive the dialog. A name is converted from
 * its stored form for display and back again on OK. The dialog is accepted only after the core
 * reports a move.
 */
#include "app/move_dialog.h"

#include <QListWidget>
#include <QPushButton>

#include "app/error_report.h"
#include "app/program_settings.h"
#include "app/stored_text.h"
#include "app/user_prompts.h"
#include "document/document_core.h"

namespace qm::app {

TFormDest::TFormDest(QWidget* parent, document::TDocumentCore& core,
                     const TProgramSettings& settings, TUserPrompts& prompts)
    : QDialog(parent), core_(core), prompts_(prompts) {
    setObjectName(QStringLiteral("FormDest"));
    setWindowTitle(QStringLiteral("Select Destination..."));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The outer size is that of a window with a 3-pixel frame and a
    // 19-pixel caption, as the layout was drawn.
    setFixedSize(kOuterWidth - 6, kOuterHeight - 25);
    DBListBox1 = new QListWidget(this);
    DBListBox1->setObjectName(QStringLiteral("DBListBox1"));
    DBListBox1->setGeometry(16, 16, 169, 273);
    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(16, 304, 75, 25);
    Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(112, 304, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TFormDest::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
    ApplyOptions(settings);
}

void TFormDest::FormCreate() {
    DBListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const std::string& name : core_.StrHolder1.Names())
        DBListBox1->addItem(FromStored(name));
}

void TFormDest::ApplyOptions(const TProgramSettings& settings) {
    const TreeFontSetting topics = settings.ReadTreeFont(TTreeLevel::Category);
    QFont font(QString::fromStdString(topics.Name));
    // QFont takes only point sizes above 0, so a stored 0 or negative size leaves the font's own
    // default size in place.
    if (topics.Size > 0)
        font.setPointSize(topics.Size);
    font.setBold(topics.Bold);
    font.setItalic(topics.Italic);
    font.setUnderline(topics.Underline);
    font.setStrikeOut(topics.StrikeOut);
    DBListBox1->setFont(font);
}

void TFormDest::Button1Click() {
    const QListWidgetItem* selected = DBListBox1->currentItem();
    // An item can stay current after its selection is cleared, for instance by Ctrl+click, so
    // being current is not enough to count as a choice.
    if (!selected || !selected->isSelected()) {
        prompts_.Message(TMessageKind::Error,
                         QStringLiteral("You must select a destination category!"),
                         QMessageBox::Ok);
        return;
    }
    // The names came from the topic list, so they convert back exactly.
    const std::optional<std::string> category = ToStored(selected->text());
    // Stays false unless MoveArticle returns true, so an exception thrown before that leaves the
    // dialog unaccepted.
    bool moved = false;
    RunReported(prompts_, [&] {
        prompts_.Message(TMessageKind::Plain, selected->text(), QMessageBox::Ok);
        moved = core_.MoveArticle(category.value_or(std::string()));
    });
    if (moved)
        accept();
}

}  // namespace qm::app
