#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

#include "app/user_prompts.h"

namespace qm::app::testing {

// Answers the window's questions from queues filled by the test, and keeps
// what was asked. A question with no answer queued fails the test and is
// answered as if cancelled.
class TScriptedPrompts final : public TUserPrompts {
public:
    struct TShownMessage {
        TMessageKind Kind;
        QString Text;
        QMessageBox::StandardButtons Buttons;
    };
    struct TShownInput {
        QString Caption;
        QString Prompt;
        QString Value;
        int MaxLength;
    };
    // Shared by the open and save dialogs, whose records are kept in separate lists.
    struct TShownFileDialog {
        QString Caption;
        QString Folder;
        QString Filter;
    };

    QMessageBox::StandardButton Message(TMessageKind kind, const QString& text,
                                        QMessageBox::StandardButtons buttons) override;
    std::optional<QString> InputText(const QString& caption, const QString& prompt,
                                     const QString& value, int maxLength) override;
    std::optional<QFont> ChooseFont(const QFont& initial) override;
    std::optional<QString> ChooseFileToOpen(const QString& caption, const QString& folder,
                                            const QString& filter) override;
    std::optional<QString> ChooseFileToSave(const QString& caption, const QString& folder,
                                            const QString& filter, const QString& suffix) override;
    // Only notes the address, so no browser is started during a test.
    void OpenUrl(const QUrl& url) override { OpenedUrls.push_back(url); }

    // The texts of the messages shown, in order.
    std::vector<QString> MessageTexts() const;

    // Answers are used up from the front, one per question. Order matters within one queue but not
    // between queues.
    std::deque<QMessageBox::StandardButton> MessageAnswers;
    // An empty optional in this queue or the ones below plays the user cancelling. It counts as an
    // answer, so unlike an empty queue it does not fail the test.
    std::deque<std::optional<QString>> InputAnswers;
    std::deque<std::optional<QFont>> FontAnswers;
    std::deque<std::optional<QString>> OpenAnswers;
    std::deque<std::optional<QString>> SaveAnswers;

    // The records grow in the order asked and are not cleared here, so a later check in the same
    // test sees earlier entries too.
    std::vector<TShownMessage> Messages;
    std::vector<TShownInput> Inputs;
    std::vector<QFont> FontsShown;
    std::vector<TShownFileDialog> OpenDialogs;
    std::vector<TShownFileDialog> SaveDialogs;
    std::vector<QUrl> OpenedUrls;

private:
    // Takes the next answer, or reports a failure naming the question and returns the given
    // fallback. ADD_FAILURE does not stop the test, so the window's code still gets a usable
    // value. The answer is moved out before pop_front destroys its place in the queue.
    template <typename T>
    T Next(std::deque<T>& answers, const char* what, T unanswered) {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected " << what;
            return unanswered;
        }
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

}  // namespace qm::app::testing
