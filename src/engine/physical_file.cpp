/*
 * Carries out the abstract file's operations on a disk file through one descriptor, fd_, which is
 * -1 while closed. OpenOnDisk has to succeed first; until then reads, writes and Size give 0.
 * Opening, renaming and removing report failures as negated engine codes, while a failed read or
 * write counts as 0 bytes.
 */
#include "engine/physical_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/engine_error_codes.h"

namespace qm::engine {

int EngineCodeForErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG: return kInvalidPath;
        case EMFILE:
        case ENFILE: return kTooManyFiles;
        case EACCES:
        case EPERM:
        case EBUSY:
        case ETXTBSY:
        case EROFS: return kAccessDenied;
        case EBADF: return kInvalidFileHandle;
        case ENOMEM: return kOutOfMemory;
        case ENODEV:
        case ENXIO: return kDeviceAccessDenied;
        case EXDEV: return kTableMoved;
        default: return kOsError;
    }
}

TPhysicalFile::~TPhysicalFile() {
    if (fd_ >= 0) ::close(fd_);
}

int TPhysicalFile::OpenOnDisk(bool create) {
    std::lock_guard guard(Lock());
    if (fd_ >= 0) return 0;
    const int flags = (create ? O_CREAT | O_TRUNC : 0) | O_CLOEXEC |
                      (Flags().WriteThrough ? O_DSYNC : 0);
    fd_ = ::open(Name().c_str(), O_RDWR | flags, 0644);
    SetReadOnly(false);
    // A file that may not be written is still opened for reading, and WriteAt and CutAt then
    // refuse to change it. Creating has no such fallback, as it needs write access.
    if (fd_ < 0 && !create && (errno == EACCES || errno == EROFS)) {
        fd_ = ::open(Name().c_str(), O_RDONLY | O_CLOEXEC);
        SetReadOnly(fd_ >= 0);
    }
    return fd_ < 0 ? -EngineCodeForErrno(errno) : 0;
}

int TPhysicalFile::SetFileName(const std::string& name) {
    std::lock_guard guard(Lock());
    // The disk comes first: if the rename fails, the object keeps the name the file still has.
    if (::rename(Name().c_str(), name.c_str()) != 0) return -EngineCodeForErrno(errno);
    return TAbstractFile::SetFileName(name);
}

int TPhysicalFile::RemoveFile() {
    std::lock_guard guard(Lock());
    // A file that is already gone counts as removed.
    if (::unlink(Name().c_str()) != 0 && errno != ENOENT) return -EngineCodeForErrno(errno);
    return 0;
}

std::int64_t TPhysicalFile::Size() const {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) return 0;
    return info.st_size;
}

void TPhysicalFile::Flush() const {
    if (fd_ >= 0) ::fsync(fd_);
}

void TPhysicalFile::Truncate() {
    if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0) return;
}

std::int32_t TPhysicalFile::ReadAt(std::int64_t position, void* buffer, std::int32_t count) {
    if (fd_ < 0) return 0;
    // The position goes with the call, so the descriptor's own offset plays no part. Near the end
    // of the file the count may come back short.
    const ssize_t n = ::pread(fd_, buffer, static_cast<std::size_t>(count), position);
    return n < 0 ? 0 : static_cast<std::int32_t>(n);
}

std::int32_t TPhysicalFile::WriteAt(std::int64_t position, const void* buffer,
                                    std::int32_t count) {
    if (fd_ < 0 || ReadOnly()) return 0;
    const ssize_t n = ::pwrite(fd_, buffer, static_cast<std::size_t>(count), position);
    return n < 0 ? 0 : static_cast<std::int32_t>(n);
}

void TPhysicalFile::CutAt(std::int64_t position) {
    if (fd_ >= 0 && !ReadOnly() && ::ftruncate(fd_, position) != 0) return;
}

void TPhysicalFile::Detach() {
    if (fd_ >= 0) ::close(fd_);
    // Keeps the destructor from closing the descriptor number again, and lets OpenOnDisk open the
    // file anew.
    fd_ = -1;
    if (Flags().Temporary) ::unlink(Name().c_str());
}

}  // namespace qm::engine
