/*
 * Times the pause since the last keyboard or mouse event by filtering the whole application's
 * events, and passes each one on.
 */
#include "app/input_quiet_watch.h"

#include <QCoreApplication>
#include <QEvent>

namespace qm::app {

TInputQuietWatch::TInputQuietWatch(QObject* parent) : QObject(parent) {
    sinceInput_.start();
    // Needs the application object to exist already, since instance() is dereferenced unchecked.
    QCoreApplication::instance()->installEventFilter(this);
}

std::chrono::milliseconds TInputQuietWatch::SinceInput() const {
    return std::chrono::milliseconds(sinceInput_.elapsed());
}

bool TInputQuietWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        // A key that triggers a shortcut may arrive only as this event, without a KeyPress.
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            sinceInput_.restart();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qm::app
