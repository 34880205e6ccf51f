/*
 * Implements the scripted prompts: each question is first added to its record and then answered
 * from the front of its own queue through Next. Recording comes first, so a question that had no
 * answer queued can still be inspected afterwards.
 */
#include "scripted_prompts.h"

namespace qm::app::testing {

// The answer must be one of the buttons offered, or the test fails. An unexpected message without
// a Cancel button therefore gives two failures: one for the missing answer and one for the button.
QMessageBox::StandardButton TScriptedPrompts::Message(TMessageKind kind, const QString& text,
                                                      QMessageBox::StandardButtons buttons) {
    Messages.push_back({kind, text, buttons});
    const std::string what = "message: " + text.toStdString();
    const QMessageBox::StandardButton answer =
        Next(MessageAnswers, what.c_str(), QMessageBox::Cancel);
    EXPECT_TRUE(buttons.testFlag(answer)) << "no such button for " << text.toStdString();
    return answer;
}

std::optional<QString> TScriptedPrompts::InputText(const QString& caption, const QString& prompt,
                                                   const QString& value, int maxLength) {
    Inputs.push_back({caption, prompt, value, maxLength});
    // The fallback is spelled out as an empty optional because a plain nullopt would not match the
    // type Next deduces from the queue.
    return Next(InputAnswers, "input box", std::optional<QString>());
}

std::optional<QFont> TScriptedPrompts::ChooseFont(const QFont& initial) {
    FontsShown.push_back(initial);
    return Next(FontAnswers, "font dialog", std::optional<QFont>());
}

std::optional<QString> TScriptedPrompts::ChooseFileToOpen(const QString& caption,
                                                          const QString& folder,
                                                          const QString& filter) {
    OpenDialogs.push_back({caption, folder, filter});
    return Next(OpenAnswers, "open dialog", std::optional<QString>());
}

// The suffix is ignored and not recorded; a test has to queue the full name it wants returned.
std::optional<QString> TScriptedPrompts::ChooseFileToSave(const QString& caption,
                                                          const QString& folder,
                                                          const QString& filter, const QString&) {
    SaveDialogs.push_back({caption, folder, filter});
    return Next(SaveAnswers, "save dialog", std::optional<QString>());
}

std::vector<QString> TScriptedPrompts::MessageTexts() const {
    std::vector<QString> texts;
    for (const TShownMessage& message : Messages)
        texts.push_back(message.Text);
    return texts;
}

}  // namespace qm::app::testing
