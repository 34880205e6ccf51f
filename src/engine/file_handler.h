#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "engine/abstract_file.h"
#include "engine/file_list.h"

namespace qm::engine {

// Base of the data, index and blob files: one named file of the file list,
// opened by name each time its table opens. Failures are raised as engine
// errors naming the file.
class TFileHandler {
public:
    explicit TFileHandler(TFileList& list = TFileList::Instance()) : list_(list) {}
    virtual ~TFileHandler();
    TFileHandler(const TFileHandler&) = delete;
    TFileHandler& operator=(const TFileHandler&) = delete;

    virtual void OpenNamedFile();
    virtual void CloseNamedFile();
    virtual void CreateNamedFile();
    virtual void DeleteNamedFile();
    virtual void RenameNamedFile(const std::string& newName);
    virtual void CopyToNamedFile(const std::string& name);
    // A short write raises 9218. A count of 0 cuts the file at the position.
    virtual std::int32_t WriteBytes(const void* buffer, std::int32_t count);
    virtual void FlushToDisk();

    std::int64_t SeekTo(std::int64_t offset, SeekOrigin origin);
    std::int64_t FileLength();
    bool NamedFileExists();
    void CopyFromNamedFile(const std::string& name);

    // Position and transfer as one step under the file's lock. Unless
    // lenient, a short read raises 9217; a short write raises 9218.
    std::int32_t ReadAt(std::int64_t offset, void* buffer, std::int32_t count, bool lenient);
    std::int32_t WriteAt(std::int64_t offset, const void* buffer, std::int32_t count);
    // A hint that the bytes at `offset` will be read soon; see
    // TAbstractFile::PrefetchAtHandle. Does nothing on a closed file.
    void PrefetchAt(std::int64_t offset, int count = 1, std::int64_t stride = 0);

    void EnterFileLock();
    void LeaveFileLock();
    // The open file's re-entrant lock; raises 11014 when not open.
    TReentrantLock& FileLock() const;
    bool LockRegion(std::int64_t first, std::int64_t length);
    bool UnlockRegion(std::int64_t first, std::int64_t length);

    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& name);
    bool InMemory() const { return inMemory_; }
    void SetInMemory(bool inMemory) { inMemory_ = inMemory; }
    const TFileOpenFlags& OpenFlags() const { return flags_; }
    void SetOpenFlags(const TFileOpenFlags& flags) { flags_ = flags; }
    bool ReadOnly() const { return readOnly_; }
    bool IsOpen() const { return open_; }
    // The file object while open; nullptr otherwise.
    TAbstractFile* File() const { return file_; }

protected:
    // Raises `code` with this file's name as the table name.
    [[noreturn]] void Raise(int code) const;

private:
    FileKind Kind() const { return inMemory_ ? FileKind::Memory : FileKind::Disk; }
    void RaiseIfNegative(int result) const;
    // `written`, unless it falls short of `count`: that raises 9218.
    std::int32_t RequireWritten(std::int32_t written, std::int32_t count) const;
    void RequireOpen() const;

    TFileList& list_;
    std::string fileName_;
    bool inMemory_ = true;
    TFileOpenFlags flags_;
    bool readOnly_ = false;
    bool open_ = false;
    TAbstractFile* file_ = nullptr;
    int handle_ = 0;
};

// The header and write locks of a table's files are tried once and then up
// to kLockRetries more times, kLockPause apart. True once `attempt` is
// granted.
inline constexpr int kLockRetries = 8192;
inline constexpr std::chrono::milliseconds kLockPause{3};
bool RetryLock(const std::function<bool()>& attempt);

// Holds a file handler's lock for a scope.
class TFileLockGuard {
public:
    // The lock is the file object's own, so closing the handler inside the
    // scope cannot unbalance it.
    explicit TFileLockGuard(TFileHandler& handler) : guard_(handler.FileLock()) {}

private:
    std::lock_guard<TReentrantLock> guard_;
};

}  // namespace qm::engine
