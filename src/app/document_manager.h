#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <string>

#include "document/document_core.h"
#include "document/private_session.h"

class QProgressDialog;
class QWidget;

namespace qm::app {

// The open document's life between the window and the document core: the
// core in an engine session of its own, and the file work of its open and
// save commands. That work runs on a worker thread while the window keeps
// drawing itself; the window takes no input meanwhile (nothing touches the
// document), and a progress dialog shows once the work has taken longer
// than ProgressDelay.
class TDocumentManager final : public QObject {
    Q_OBJECT
public:
    explicit TDocumentManager(QWidget* window);
    ~TDocumentManager() override;

    document::TDocumentCore& Core() { return core_; }

    // Runs `work` on a worker thread and returns when it has ended, passing
    // on what it raised.
    void RunFileWork(document::TFileWork kind, const std::string& path,
                     const std::function<void()>& work);
    bool Busy() const { return busy_; }

    std::chrono::milliseconds ProgressDelay{500};

signals:
    void fileWorkStarted();
    void progressShown(QProgressDialog* dialog);
    void fileWorkFinished();

private:
    QPointer<QWidget> window_;
    document::TPrivateSession session_;
    document::TDocumentCore core_{session_.Name()};
    bool busy_ = false;
};

}  // namespace qm::app
