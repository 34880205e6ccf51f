#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <chrono>

namespace qm::app {

// Notes when the user last pressed a key, clicked or scrolled anywhere in
// the program, so that background work can wait for a pause in typing.
class TInputQuietWatch final : public QObject {
public:
    explicit TInputQuietWatch(QObject* parent);

    // How long since the last keyboard or mouse input (since the watch
    // started when there was none).
    std::chrono::milliseconds SinceInput() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer sinceInput_;
};

}  // namespace qm::app
