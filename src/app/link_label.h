#pragma once

#include <QLabel>

namespace qm::app {

class TUserPrompts;

// A label that opens its address when clicked (pressed and released over
// it), through OpenAddress: web, ftp and mail addresses go to the desktop,
// anything else is refused with a message. Drawn blue and underlined, also
// once visited.
class TLinkLabel final : public QLabel {
    Q_OBJECT
public:
    TLinkLabel(const QString& caption, QWidget* parent, TUserPrompts& prompts);

    const QString& Address() const { return address_; }
    void SetAddress(const QString& address) { address_ = address; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateLook();

    TUserPrompts& prompts_;
    QString address_;
    bool pressed_ = false;
};

}  // namespace qm::app
