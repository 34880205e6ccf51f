/*
 * Draws a row of tool buttons and turns clicks into calls on the linked dataset. A button's number
 * is its TButton value, and the same number indexes its look, its widget and its enabled state, so
 * these tables must keep the enum's order. Each notice from the link recomputes all the enabled
 * states through UpdateButtons, so BtnClick doesn't refresh them itself.
 */
#include "app/db_navigator.h"

#include <QToolButton>

#include "app/error_report.h"
#include "app/icons.h"
#include "app/user_prompts.h"
#include "table/dataset.h"

namespace qm::app {
namespace {

struct ButtonLook {
    TPicture Picture;
    const char* Hint;
};

// Entries are in TButton order; adding or moving a button means changing the enum, kButtonCount
// and the list in UpdateButtons as well.
constexpr std::array<ButtonLook, TDBNavigator::kButtonCount> kLooks{{
    {TPicture::First, "Move to first record"},
    {TPicture::Prior, "Move to prior record"},
    {TPicture::Next, "Move to next record"},
    {TPicture::Last, "Move to last record"},
    {TPicture::Insert, "Insert new record"},
    {TPicture::Delete, "Delete current record"},
    {TPicture::Edit, "Edit current record"},
    {TPicture::Post, "Post changes of current record"},
    {TPicture::Cancel, "Cancel changes made to current record"},
}};

constexpr int kButtonSize = 25;

}  // namespace

TDBNavigator::TDBNavigator(QWidget* parent, TUserPrompts& prompts)
    : QWidget(parent), prompts_(prompts) {
    for (int i = 0; i < kButtonCount; ++i) {
        auto* button = new QToolButton(this);
        button->setIcon(PictureIcon(kLooks[std::size_t(i)].Picture));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(QString::fromLatin1(kLooks[std::size_t(i)].Hint));
        button->setAutoRaise(false);
        if (i == nbPrior || i == nbNext) {
            button->setAutoRepeat(true);
            button->setAutoRepeatDelay(kRepeatDelay);
            button->setAutoRepeatInterval(kRepeatInterval);
        }
        // The index is captured by value, since the loop variable is gone by the time a click
        // arrives.
        connect(button, &QToolButton::clicked, this, [this, i] { BtnClick(TButton(i)); });
        buttons_[std::size_t(i)] = button;
    }
    // UpdateButtons uses each pointer in buttons_, so it can run only after the loop has filled
    // the array.
    UpdateButtons();
}

TDBNavigator::~TDBNavigator() = default;

void TDBNavigator::resizeEvent(QResizeEvent*) {
    // Only the height follows the widget; the buttons keep their width and together take 9 * 25 =
    // 225 pixels.
    for (int i = 0; i < kButtonCount; ++i)
        buttons_[std::size_t(i)]->setGeometry(i * kButtonSize, 0, kButtonSize, height());
}

void TDBNavigator::BtnClick(TButton button) {
    table::TDataSet* dataSet = link_.DataSet();
    // BtnClick is public and can be called without a click, so it can't rely on the buttons being
    // disabled.
    if (!dataSet || !link_.Active())
        return;
    RunReported(prompts_, [&] {
        switch (button) {
            case nbFirst:
                dataSet->First();
                break;
            case nbPrior:
                dataSet->Prior();
                break;
            case nbNext:
                dataSet->Next();
                break;
            case nbLast:
                dataSet->Last();
                break;
            case nbInsert:
                dataSet->Insert();
                break;
            case nbDelete:
                if (prompts_.Message(TMessageKind::Confirmation, QStringLiteral("Delete record?"),
                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
                    dataSet->Delete();
                break;
            case nbEdit:
                dataSet->Edit();
                break;
            case nbPost:
                dataSet->Post();
                break;
            case nbCancel:
                dataSet->Cancel();
                break;
        }
    });
}

void TDBNavigator::UpdateButtons() {
    table::TDataSet* dataSet = link_.DataSet();
    const bool active = link_.Active() && dataSet;
    const bool editing = active && link_.Editing();
    const bool browsing = active && !editing;
    // Inactive counts as empty, at the start and at the end. The short circuit also keeps a null
    // dataset from being used here and below.
    const bool empty = !active || dataSet->IsEmpty();
    const bool canModify = active && dataSet->CanModify();
    const bool atStart = !active || dataSet->Bof();
    const bool atEnd = !active || dataSet->Eof();
    // In TButton order. On the first of several records while browsing, First and Prior are off
    // and Next and Last on; a modifiable dataset also enables Insert, Delete and Edit. Once
    // editing starts, the four moves and Edit go off, and Post and Cancel come on.
    const std::array<bool, kButtonCount> enabled{
        browsing && !atStart && !empty,
        browsing && !atStart && !empty,
        browsing && !atEnd && !empty,
        browsing && !atEnd && !empty,
        canModify,
        canModify && !empty,
        canModify && browsing && !empty,
        canModify && editing,
        canModify && editing,
    };
    for (int i = 0; i < kButtonCount; ++i)
        buttons_[std::size_t(i)]->setEnabled(enabled[std::size_t(i)]);
}

}  // namespace qm::app
