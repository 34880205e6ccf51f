#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qm::filesafety {

// Who holds a document's lock, as the holder wrote it down.
struct TLockHolder {
    long Process = 0;
    std::string Program;
    std::string Host;

    // "qmr (process 4242 on host io)"; an unknown holder says so.
    std::string Describe() const;
};

// The lock could not be had in time.
class EDocumentLocked : public std::runtime_error {
public:
    explicit EDocumentLocked(TLockHolder holder);
    const TLockHolder& Holder() const { return holder_; }

private:
    TLockHolder holder_;
};

// The lock could not be taken at all (no lock file can be made beside the
// document, say).
class EDocumentLockFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An advisory lock on a document file, held for a whole read-change-write,
// so that two programs changing one document never interleave: the command
// line tool's editing commands and the desktop program's saves take it.
// Documents are replaced by renaming a new file over them, which a lock on
// the document file itself would not survive, so the lock is on a file of
// its own beside the document (".NAME.qmr.lock", through a symbolic link
// beside the file it names). The holder writes its process, program and
// host into it for anyone kept waiting, and removes it when done.
class TDocumentLock {
public:
    static constexpr std::chrono::milliseconds kDefaultPatience{5000};

    // Waits up to `patience` for another holder to let go, then raises
    // EDocumentLocked naming it.
    TDocumentLock(const std::filesystem::path& document, const std::string& program,
                  std::chrono::milliseconds patience = kDefaultPatience);
    ~TDocumentLock();
    TDocumentLock(const TDocumentLock&) = delete;
    TDocumentLock& operator=(const TDocumentLock&) = delete;

    const std::filesystem::path& LockFile() const { return lockFile_; }

private:
    std::filesystem::path lockFile_;
    int fd_ = -1;
};

std::filesystem::path LockFilePath(const std::filesystem::path& document);

}  // namespace qm::filesafety
