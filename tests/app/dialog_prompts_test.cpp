/*
 * Checks the real dialogs behind the prompts interface, and the search for addresses in text.
 * Message and InputText block in a modal dialog until it is answered, so each test first arms
 * WhenShown, whose handler inspects the dialog and closes it; the return value is compared after
 * that. The address test needs no window.
 */
#include "app/dialog_prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/web_address.h"

namespace qm::app {
namespace {

// Answers the next modal dialog of type Dialog once it shows.
template <typename Dialog>
void WhenShown(std::function<void(Dialog&)> answer) {
    // A zero timer fires once events are processed, which happens inside the dialog's own loop.
    // That is why it must be armed before the blocking call.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

TEST(DialogPrompts, MessageBoxesCarryTheTextTheButtonsAndTheProgramsName) {
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    TDialogPrompts prompts;
    WhenShown<QMessageBox>([](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Quillmere");
        EXPECT_EQ(box.text(), "Delete record?");
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
        box.button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(prompts.Message(TMessageKind::Confirmation, QStringLiteral("Delete record?"),
                              QMessageBox::Ok | QMessageBox::Cancel),
              QMessageBox::Cancel);
}

TEST(DialogPrompts, InputBoxIsPrefilledLimitedAndTakesOnlyStorableText) {
    TDialogPrompts prompts;
    WhenShown<QInputDialog>([](QInputDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "New Topic");
        EXPECT_EQ(dialog.labelText(), "Type the name of the new topic...");
        EXPECT_EQ(dialog.textValue(), "New topic...");
        auto* edit = dialog.findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->maxLength(), 50);
        edit->clear();
        QTest::keyClicks(edit, "Travel");
        // Sent as a raw key event because keyClicks handles characters through Latin-1, which
        // lacks this one. The result "Travel" shows that the box dropped it.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u4e2d"));
        QApplication::sendEvent(edit, &press);
        dialog.accept();
    });
    EXPECT_EQ(prompts.InputText(QStringLiteral("New Topic"),
                                QStringLiteral("Type the name of the new topic..."),
                                QStringLiteral("New topic..."), 50),
              QString("Travel"));
    WhenShown<QInputDialog>([](QInputDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(prompts.InputText("c", "p", "v", 50), std::nullopt);
}

TEST(WebAddresses, AreFoundInTextWithoutTrailingPunctuation) {
    const QList<TWebAddress> found = FindWebAddresses(
        QStringLiteral("See https://a.example/x?y=1. Or www.b.example, mailto:me@c.example; "
                       "not.www.example or ftp://d.example/f)"));
    QStringList addresses;
    for (const TWebAddress& address : found)
        addresses.append(address.Address);
    EXPECT_EQ(addresses, (QStringList{"https://a.example/x?y=1", "http://www.b.example",
                                      "mailto:me@c.example", "ftp://d.example/f"}));
    // Length counts the characters in the source text, here 13, and not the 20 of the completed
    // address, so it can mark the right stretch of text.
    EXPECT_EQ(found[1].Length, QStringLiteral("www.b.example").size());
}

}  // namespace
}  // namespace qm::app
