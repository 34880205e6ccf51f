#pragma once

#include <QDialog>
#include <QLabel>

namespace qm::app {

class TUserPrompts;

// A label that opens an address when clicked, drawn blue, and white and
// underlined while the mouse is over it.
class THoverLink final : public QLabel {
public:
    THoverLink(const QString& caption, QString address, QWidget* parent, TUserPrompts& prompts);

    const QString& Address() const { return address_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetHovered(bool hovered);

    QString address_;
    TUserPrompts& prompts_;
};

// "About Quillmere 1.0...": the program's name, release and notice with
// links to its maker. It does not block the main window, and at most one
// exists; it is destroyed when it closes.
class TAboutBox final : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kMakerPage = "https://www.example.org/tamberlow/quillmere";
    static constexpr const char* kMakerMail = "quillmere@example.org";

    TAboutBox(QWidget* parent, TUserPrompts& prompts);

    QLabel* ProductName;
    QLabel* Version;
    QLabel* Comments;
    THoverLink* MakerLink;
    THoverLink* MailLink;
    QPushButton* OKButton;
};

}  // namespace qm::app
