/*
 * Gives a table's files one named entry in the file list: a successful open or create stores the
 * file object and its handle, and later reads, writes, seeks and range locks go through that pair.
 * The list's negated error codes become raised engine errors that carry the file name. Deleting,
 * renaming and creating close the file first, while copying needs it open and holds its lock
 * throughout.
 */
#include "engine/file_handler.h"

#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/lock_retry.h"
#include "engine/physical_file.h"

namespace qm::engine {

// Closes through the list directly and drops the result, because raising from a destructor would
// end the process.
TFileHandler::~TFileHandler() {
    if (open_)
        list_.CloseListedFile(file_, Kind(), handle_);
}

void TFileHandler::Raise(int code) const {
    RaiseRecorded(static_cast<std::uint16_t>(code), fileName_, "", "", "");
}

// The list reports failure as a negated code, so a result of -11014 is raised as 11014; zero and
// positive results pass.
void TFileHandler::RaiseIfNegative(int result) const {
    if (result < 0)
        Raise(-result);
}

void TFileHandler::RequireOpen() const {
    if (!open_)
        Raise(kInvalidFileHandle);
}

void TFileHandler::SetFileName(const std::string& name) {
    fileName_ = name.substr(0, TAbstractFile::kMaxNameLength);
}

void TFileHandler::OpenNamedFile() {
    if (open_)
        return;
    if (!NamedFileExists())
        Raise(kInvalidPath);
    // The members change only after the handle is checked, so a failed open leaves the handler
    // closed.
    const auto opened = list_.OpenListedFile(fileName_, Kind(), flags_);
    RaiseIfNegative(opened.Handle);
    file_ = opened.File;
    handle_ = opened.Handle;
    readOnly_ = opened.ReadOnly;
    open_ = true;
}

void TFileHandler::CloseNamedFile() {
    if (!open_)
        return;
    // The handler counts as closed before the list is asked, so if the close raises, neither a
    // second call nor the destructor closes the handle again.
    open_ = false;
    TAbstractFile* file = file_;
    file_ = nullptr;
    RaiseIfNegative(list_.CloseListedFile(file, Kind(), handle_));
}

void TFileHandler::CreateNamedFile() {
    CloseNamedFile();
    const auto created = list_.CreateListedFile(fileName_, Kind(), flags_.Temporary);
    RaiseIfNegative(created.Handle);
    file_ = created.File;
    handle_ = created.Handle;
    readOnly_ = false;
    open_ = true;
}

void TFileHandler::DeleteNamedFile() {
    CloseNamedFile();
    RaiseIfNegative(list_.DeleteListedFile(fileName_, Kind()));
}

void TFileHandler::RenameNamedFile(const std::string& newName) {
    CloseNamedFile();
    RaiseIfNegative(list_.RenameListedFile(fileName_, Kind(), newName));
    // Reached only when the list has renamed the file; after a failure the handler is closed but
    // keeps its old name.
    SetFileName(newName);
}

void TFileHandler::CopyToNamedFile(const std::string& name) {
    RequireOpen();
    TFileLockGuard guard(*this);
    RaiseIfNegative(list_.CopyListedFile(file_, handle_, name, Kind()));
}

void TFileHandler::CopyFromNamedFile(const std::string& name) {
    RequireOpen();
    TFileLockGuard guard(*this);
    RaiseIfNegative(list_.RestoreListedFile(file_, handle_, name, Kind()));
}

std::int32_t TFileHandler::WriteBytes(const void* buffer, std::int32_t count) {
    RequireOpen();
    return RequireWritten(file_->WriteAtHandle(handle_, buffer, count), count);
}

std::int32_t TFileHandler::RequireWritten(std::int32_t written, std::int32_t count) const {
    // A negative result also falls below the count and is raised as a write error. A count of 0
    // passes with 0 written.
    if (written < count)
        Raise(kWriteError);
    return written;
}

void TFileHandler::FlushToDisk() {
    // The cast relies on every file that is not a memory file being a TPhysicalFile.
    if (open_ && !file_->IsMemoryFile())
        static_cast<TPhysicalFile*>(file_)->Flush();
}

std::int64_t TFileHandler::SeekTo(std::int64_t offset, SeekOrigin origin) {
    RequireOpen();
    return file_->SeekAtHandle(handle_, offset, origin);
}

std::int64_t TFileHandler::FileLength() {
    RequireOpen();
    TFileLockGuard guard(*this);
    // Measuring moves the handle's position, so it is saved and put back under one lock: from
    // position 100 in a 5000-byte file, this returns 5000 and leaves the position at 100.
    const std::int64_t saved = file_->SeekAtHandle(handle_, 0, SeekOrigin::Current);
    const std::int64_t length = file_->SeekAtHandle(handle_, 0, SeekOrigin::End);
    file_->SeekAtHandle(handle_, saved, SeekOrigin::Begin);
    return length;
}

bool TFileHandler::NamedFileExists() {
    return list_.ListedFileExists(fileName_, Kind());
}

std::int32_t TFileHandler::ReadAt(std::int64_t offset, void* buffer, std::int32_t count,
                                  bool lenient) {
    RequireOpen();
    const std::int32_t read = file_->ReadAtHandle(handle_, offset, buffer, count);
    // A lenient caller gets the short count back and must check it before using the buffer.
    if (read < count && !lenient)
        Raise(kReadError);
    return read;
}

std::int32_t TFileHandler::WriteAt(std::int64_t offset, const void* buffer, std::int32_t count) {
    RequireOpen();
    return RequireWritten(file_->WriteAtHandle(handle_, offset, buffer, count), count);
}

void TFileHandler::PrefetchAt(std::int64_t offset, int count, std::int64_t stride) {
    if (open_)
        file_->PrefetchAtHandle(handle_, offset, count, stride);
}

TReentrantLock& TFileHandler::FileLock() const {
    RequireOpen();
    return file_->Lock();
}

void TFileHandler::EnterFileLock() {
    FileLock().lock();
}

void TFileHandler::LeaveFileLock() {
    if (open_)
        file_->Lock().unlock();
}

bool TFileHandler::LockRegion(std::int64_t first, std::int64_t length) {
    RequireOpen();
    // A refused range comes back as false, not as an error, so the call can serve as an attempt
    // for RetryLock.
    return file_->LockRange(first, length);
}

bool TFileHandler::UnlockRegion(std::int64_t first, std::int64_t length) {
    RequireOpen();
    return file_->UnlockRange(first, length);
}

bool RetryLock(const std::function<bool()>& attempt) {
    // The pauses alone can add up to 8192 * 3 ms, about 24.6 seconds, before false is returned.
    return TryWithRetries(kLockRetries, kLockPause, attempt);
}

}  // namespace qm::engine
