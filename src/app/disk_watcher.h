#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <string>

#include "filesafety/file_fingerprint.h"

namespace qm::app {

class TDocumentManager;

// Watches the open document's file, and its folder (an atomic rename by
// another program replaces the watched file), and compares the file with
// what the document last read or wrote once the disk has settled. The
// document's own saves compare as unchanged, since the comparison waits
// until the save has ended and taken the new state.
class TDiskWatcher final : public QObject {
    Q_OBJECT
public:
    explicit TDiskWatcher(TDocumentManager& manager, QObject* parent = nullptr);

    // Watches the document's current file (none when it has no name), and
    // compares it at once.
    void FollowDocument();
    // Compares now, or once the document's file work has ended.
    void Check();
    // The user keeps the document as it is: the file as it is now on disk
    // is not reported again (a save still asks before overwriting it).
    void KeepMine();

    // How long a burst of changes must be quiet before the comparison.
    std::chrono::milliseconds SettleDelay{150};

signals:
    // Every comparison's result.
    void checked(qm::filesafety::TDiskState state);

private:
    void Watch();

    TDocumentManager& manager_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    std::string path_;
    bool keepingMine_ = false;
    filesafety::TFileFingerprint kept_;
};

}  // namespace qm::app
