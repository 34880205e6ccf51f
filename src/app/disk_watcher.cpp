/*
 * Turns bursts of file-system notices into one comparison of the document's file with the state
 * the document holds, and reports the result by signal. A notice restarts a single-shot timer
 * whose timeout runs Check, which renews the watches before it compares. KeepMine stores a second
 * fingerprint that hides a known difference until the file changes again.
 */
#include "app/disk_watcher.h"

#include <filesystem>

#include "app/document_manager.h"
#include "container/stream_error.h"

namespace qm::app {

TDiskWatcher::TDiskWatcher(TDocumentManager& manager, QObject* parent)
    : QObject(parent), manager_(manager) {
    settle_.setSingleShot(true);
    settle_.setInterval(SettleDelay);
    connect(&settle_, &QTimer::timeout, this, &TDiskWatcher::Check);
    // Restarting the timer drops the wait under way: with a delay of 150 ms, notices at 0, 100 and
    // 200 ms give one check at 350 ms.
    const auto changed = [this] { settle_.start(SettleDelay); };
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, changed);
}

void TDiskWatcher::Watch() {
    if (path_.empty())
        return;
    const QString file = QString::fromStdString(path_);
    // A file replaced by a rename drops out of the watch; it is taken up
    // again whenever it is there.
    if (!watcher_.files().contains(file) && std::filesystem::exists(path_))
        watcher_.addPath(file);
    std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (folder.empty())
        folder = ".";
    const QString folderName = QString::fromStdString(folder.string());
    if (!watcher_.directories().contains(folderName) && std::filesystem::is_directory(folder))
        watcher_.addPath(folderName);
}

void TDiskWatcher::FollowDocument() {
    const std::string& current = manager_.Core().CurrentFileName;
    if (current != path_) {
        if (!watcher_.files().isEmpty())
            watcher_.removePaths(watcher_.files());
        if (!watcher_.directories().isEmpty())
            watcher_.removePaths(watcher_.directories());
        // The new path must be stored before Check runs: Check calls back here while the names
        // differ, and the two would otherwise call each other without end.
        path_ = current;
        keepingMine_ = false;
    }
    Check();
}

void TDiskWatcher::Check() {
    // This test comes first because the worker thread may be changing the core while the manager
    // is busy; the timer tries again later.
    if (manager_.Busy()) {
        settle_.start(SettleDelay);
        return;
    }
    if (manager_.Core().CurrentFileName != path_) {
        FollowDocument();
        return;
    }
    Watch();
    if (path_.empty())
        return;
    // A file that matches the document again ends the keeping. Otherwise a difference is reported
    // as unchanged as long as the file still matches the kept fingerprint.
    filesafety::TDiskState state = filesafety::CompareWithDisk(path_, manager_.Core().DiskState);
    if (state == filesafety::TDiskState::Unchanged)
        keepingMine_ = false;
    else if (keepingMine_ &&
             filesafety::CompareWithDisk(path_, kept_) == filesafety::TDiskState::Unchanged)
        state = filesafety::TDiskState::Unchanged;
    emit checked(state);
}

void TDiskWatcher::KeepMine() {
    try {
        kept_ = filesafety::TakeFingerprint(path_);
    } catch (const container::EStreamError&) {
        kept_ = filesafety::StatFile(path_);
    }
    keepingMine_ = true;
}

}  // namespace qm::app
