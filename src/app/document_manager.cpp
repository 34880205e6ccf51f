/*
 * Runs the document core's file work on a worker thread while the calling thread waits in a local
 * event loop, so that the caller sees an ordinary blocking call and the window still repaints. The
 * constructor hooks RunFileWork into the core. Input is swallowed for the whole run, and a failure
 * in the worker is carried back and raised in the calling thread.
 */
#include "app/document_manager.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <exception>
#include <limits>
#include <thread>

namespace qm::app {
namespace {

// Swallows user input while the document is busy, so that no command can
// reach it; drawing, timers and the worker's news go on.
class TInputBlocker final : public QObject {
public:
    // A filter on the application object sees events before their receivers do, whichever window
    // they are for.
    TInputBlocker() { qApp->installEventFilter(this); }
    ~TInputBlocker() override { qApp->removeEventFilter(this); }
    TInputBlocker(const TInputBlocker&) = delete;
    TInputBlocker& operator=(const TInputBlocker&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                return true;
            // Returning true keeps the event from the window, and ignore() tells the sender that
            // the close was refused.
            case QEvent::Close:
                event->ignore();
                return true;
            default:
                return false;
        }
    }
};

QString ProgressText(document::TFileWork kind, const std::string& path) {
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    switch (kind) {
        case document::TFileWork::Reading:
            return QStringLiteral("Opening %1\u2026").arg(name);
        case document::TFileWork::Exporting:
            return QStringLiteral("Exporting %1\u2026").arg(name);
        case document::TFileWork::Writing:
            break;
    }
    return QStringLiteral("Saving %1\u2026").arg(name);
}

}  // namespace

TDocumentManager::TDocumentManager(QWidget* window) : window_(window) {
    core_.FileWorkRunner = [this](document::TFileWork kind, const std::string& path,
                                  const std::function<void()>& work) {
        RunFileWork(kind, path, work);
    };
}

TDocumentManager::~TDocumentManager() = default;

void TDocumentManager::RunFileWork(document::TFileWork kind, const std::string& path,
                                   const std::function<void()>& work) {
    busy_ = true;
    emit fileWorkStarted();
    QEventLoop loop;
    const TInputBlocker blocker;
    // The range 0 to 0 makes a busy bar without a percentage, and the empty button text leaves out
    // the cancel button.
    QProgressDialog progress(ProgressText(kind, path), QString(), 0, 0, window_);
    progress.setWindowTitle(QApplication::applicationName());
    progress.setWindowModality(Qt::WindowModal);
    // QProgressDialog would otherwise show itself after a time of its own; the huge duration and
    // the reset leave showing it to the delay timer.
    progress.setMinimumDuration(std::numeric_limits<int>::max());
    progress.reset();
    QTimer delay;
    delay.setSingleShot(true);
    connect(&delay, &QTimer::timeout, this, [this, &progress] {
        progress.setValue(0);
        progress.show();
        emit progressShown(&progress);
    });
    delay.start(ProgressDelay);

    std::exception_ptr failure;
    std::thread worker([&] {
        // An exception leaving a thread's function ends the program, so it is kept here for the
        // calling thread.
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // The queued call also works when the job ends before loop.exec() has started: the quit
        // waits in the event queue, where a direct call would be lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // After the join the worker can touch neither the loop nor failure, so both can be used and
    // destroyed from here on.
    worker.join();
    delay.stop();
    progress.hide();
    // The flag is cleared before the signal so that listeners find the manager free, and the
    // rethrow comes last so that a failed job is wound up like any other.
    busy_ = false;
    emit fileWorkFinished();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace qm::app
