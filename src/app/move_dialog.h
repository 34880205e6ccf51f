#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace qm::document {
class TDocumentCore;
}

namespace qm::app {

class TProgramSettings;
class TUserPrompts;

// "Select Destination...": the topic list to move the current article to.
// Built anew for each use from the topic list of that moment, in the topic
// font the settings hold (at its stored size).
class TFormDest final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kOuterWidth = 210;
    static constexpr int kOuterHeight = 368;

    TFormDest(QWidget* parent, document::TDocumentCore& core, const TProgramSettings& settings,
              TUserPrompts& prompts);

    QListWidget* DBListBox1;
    QPushButton* Button1;
    QPushButton* Button2;

    // "&OK": moves the article to the selected topic and closes; without a
    // selection it says so and stays open, and so it does when the move
    // fails.
    void Button1Click();

private:
    void FormCreate();
    void ApplyOptions(const TProgramSettings& settings);

    document::TDocumentCore& core_;
    TUserPrompts& prompts_;
};

}  // namespace qm::app
