#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/reentrant_lock.h"

namespace qm::engine {

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

struct TFileOpenFlags {
    bool Exclusive = false;
    bool Temporary = false;
    bool WriteThrough = false;
    bool Sequential = false;
};

// A byte file the engine keeps its tables in. Each open handle has its own
// position; byte-range locks belong to the file, not to a handle. Every
// operation takes the file's re-entrant lock.
class TAbstractFile {
public:
    static constexpr std::size_t kMaxNameLength = 255;

    explicit TAbstractFile(std::string name);
    virtual ~TAbstractFile() = default;
    TAbstractFile(const TAbstractFile&) = delete;
    TAbstractFile& operator=(const TAbstractFile&) = delete;

    // Index in the handle list, or -1 when the handle is not open.
    int FindFileHandle(int handle) const;
    // Empties the file and opens a handle at position 0 on it.
    int CreateFileHandle();
    // Opens a handle at position 0, keeping the contents.
    int OpenFileHandle();
    void CloseFileHandle(int handle);

    // Results of the transfer functions are byte counts; an unknown handle
    // transfers nothing. A negative position reads and writes nothing.
    std::int32_t ReadAtHandle(int handle, void* buffer, std::int32_t count);
    std::int32_t WriteAtHandle(int handle, const void* buffer, std::int32_t count);
    // The same after moving the handle to `position`, in one step under the
    // lock: most transfers name their place, and taking the lock once
    // rather than for a seek and then a transfer is a measurable share of
    // reading a block or a record.
    std::int32_t ReadAtHandle(int handle, std::int64_t position, void* buffer, std::int32_t count);
    std::int32_t WriteAtHandle(int handle, std::int64_t position, const void* buffer,
                               std::int32_t count);
    // New position of the handle; -1 for an unknown handle.
    std::int64_t SeekAtHandle(int handle, std::int64_t offset, SeekOrigin origin);

    // Asks for the bytes at `position` to be brought near the processor,
    // for a caller that will read them soon and has other work first. Only
    // a hint: it reads nothing, changes nothing and may do nothing.
    // Asks for `count` places `stride` bytes apart from `position` at once,
    // those inside the file.
    void PrefetchAtHandle(int handle, std::int64_t position, int count = 1,
                          std::int64_t stride = 0);

    bool LockRange(std::int64_t first, std::int64_t length);
    bool UnlockRange(std::int64_t first, std::int64_t length);

    // 0 on success, else a negated engine error code.
    virtual int SetFileName(const std::string& name);
    virtual int RemoveFile() = 0;

    virtual bool IsMemoryFile() const = 0;
    virtual std::int64_t Size() const = 0;

    const std::string& Name() const { return name_; }
    const TFileOpenFlags& Flags() const { return flags_; }
    void SetFlags(const TFileOpenFlags& flags) { flags_ = flags; }
    bool ReadOnly() const { return readOnly_; }
    int OpenHandleCount() const { return static_cast<int>(handles_.size()); }

    TReentrantLock& Lock() const { return lock_; }

protected:
    // Storage operations at an absolute position, called under the lock.
    virtual void Truncate() = 0;
    virtual std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) = 0;
    virtual std::int32_t WriteAt(std::int64_t position, const void* buffer, std::int32_t count) = 0;
    // A zero-byte write: the file ends at `position`.
    virtual void CutAt(std::int64_t position) = 0;
    // Files in memory honour prefetch hints; others ignore them.
    virtual void PrefetchAt(std::int64_t) {}
    // Called when the first handle is opened and after the last is closed.
    virtual void Attach() {}
    virtual void Detach() {}

    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    void Rename(std::string name);

private:
    struct Handle {
        int number;
        std::int64_t position;
    };
    struct LockedRange {
        std::int64_t first;
        std::int64_t last;
        std::int64_t length;
    };

    // The handle lookups below run under the lock their callers hold: every
    // read and write passes through them, so they take no lock of their own.
    int AddHandle();
    int IndexOfHandle(int handle) const;
    Handle* FindHandle(int handle);
    std::int32_t ReadFrom(Handle* h, void* buffer, std::int32_t count);
    std::int32_t WriteFrom(Handle* h, const void* buffer, std::int32_t count);

    mutable TReentrantLock lock_;
    std::string name_;
    TFileOpenFlags flags_;
    bool readOnly_ = false;
    std::vector<Handle> handles_;
    std::vector<LockedRange> ranges_;
};

}  // namespace qm::engine
