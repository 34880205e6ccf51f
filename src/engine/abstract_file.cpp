/*
 * Keeps the open handles, their positions and the locked byte ranges of one engine file, and turns
 * calls on a handle into storage operations at absolute positions, which derived classes supply.
 * Public operations take the lock, look the handle up and let ReadFrom or WriteFrom apply the
 * checks and advance the position by the bytes really moved. The first handle opened attaches the
 * storage and the last one closed detaches it.
 */
#include "engine/abstract_file.h"

#include <algorithm>

namespace qm::engine {

TAbstractFile::TAbstractFile(std::string name) { Rename(std::move(name)); }

void TAbstractFile::Rename(std::string name) {
    // A longer name is cut to its first 255 bytes without an error.
    if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
    name_ = std::move(name);
}

int TAbstractFile::FindFileHandle(int handle) const {
    std::lock_guard guard(lock_);
    return IndexOfHandle(handle);
}

int TAbstractFile::IndexOfHandle(int handle) const {
    for (std::size_t i = 0; i < handles_.size(); ++i) {
        if (handles_[i].number == handle) return static_cast<int>(i);
    }
    return -1;
}

TAbstractFile::Handle* TAbstractFile::FindHandle(int handle) {
    const int index = IndexOfHandle(handle);
    return index < 0 ? nullptr : &handles_[static_cast<std::size_t>(index)];
}

int TAbstractFile::AddHandle() {
    // The smallest unused number is taken, so the numbers of closed handles come back: with 1 and
    // 3 open, the next is 2.
    int number = 1;
    while (IndexOfHandle(number) >= 0) ++number;
    // Done before the handle is listed, so that an exception from Attach leaves no handle behind.
    if (handles_.empty()) Attach();
    handles_.push_back(Handle{number, 0});
    return number;
}

int TAbstractFile::CreateFileHandle() {
    std::lock_guard guard(lock_);
    const int number = AddHandle();
    // Follows AddHandle because the storage must be attached first. Other open handles keep their
    // positions, and while those lie at or past the new end their reads return 0.
    Truncate();
    return number;
}

int TAbstractFile::OpenFileHandle() {
    std::lock_guard guard(lock_);
    return AddHandle();
}

void TAbstractFile::CloseFileHandle(int handle) {
    std::lock_guard guard(lock_);
    const int index = IndexOfHandle(handle);
    if (index < 0) return;
    handles_.erase(handles_.begin() + index);
    if (handles_.empty()) Detach();
}

std::int32_t TAbstractFile::ReadAtHandle(int handle, void* buffer, std::int32_t count) {
    std::lock_guard guard(lock_);
    return ReadFrom(FindHandle(handle), buffer, count);
}

std::int32_t TAbstractFile::ReadAtHandle(int handle, std::int64_t position, void* buffer,
                                         std::int32_t count) {
    std::lock_guard guard(lock_);
    Handle* h = FindHandle(handle);
    // The handle stays at the new position even when the transfer then moves nothing.
    if (h != nullptr) h->position = position;
    return ReadFrom(h, buffer, count);
}

std::int32_t TAbstractFile::ReadFrom(Handle* h, void* buffer, std::int32_t count) {
    if (h == nullptr || count <= 0 || h->position < 0 || h->position >= Size()) return 0;
    const std::int32_t read = ReadAt(h->position, buffer, count);
    h->position += read;
    return read;
}

std::int32_t TAbstractFile::WriteAtHandle(int handle, const void* buffer, std::int32_t count) {
    std::lock_guard guard(lock_);
    return WriteFrom(FindHandle(handle), buffer, count);
}

std::int32_t TAbstractFile::WriteAtHandle(int handle, std::int64_t position, const void* buffer,
                                          std::int32_t count) {
    std::lock_guard guard(lock_);
    Handle* h = FindHandle(handle);
    if (h != nullptr) h->position = position;
    return WriteFrom(h, buffer, count);
}

std::int32_t TAbstractFile::WriteFrom(Handle* h, const void* buffer, std::int32_t count) {
    if (h == nullptr || count < 0 || h->position < 0) return 0;
    // Unlike a read of no bytes, a write of no bytes changes the file: it ends at the handle's
    // position from then on, though the result is 0. Negative counts were turned away above and
    // cut nothing.
    if (count == 0) {
        CutAt(h->position);
        return 0;
    }
    const std::int32_t written = WriteAt(h->position, buffer, count);
    h->position += written;
    return written;
}

void TAbstractFile::PrefetchAtHandle(int handle, std::int64_t position, int count,
                                     std::int64_t stride) {
    std::lock_guard guard(lock_);
    if (FindHandle(handle) == nullptr) return;
    const std::int64_t size = Size();
    // The first place outside the file ends the loop: in a file of 100 bytes, position 40 with
    // stride 30 asks for 40 and 70 and stops at 100.
    for (int k = 0; k < count; ++k, position += stride) {
        if (position < 0 || position >= size) return;
        PrefetchAt(position);
    }
}

std::int64_t TAbstractFile::SeekAtHandle(int handle, std::int64_t offset, SeekOrigin origin) {
    std::lock_guard guard(lock_);
    Handle* h = FindHandle(handle);
    if (h == nullptr) return -1;
    switch (origin) {
        // Positions are stored without a range check; one before the start or past the end is
        // dealt with by the next transfer.
        case SeekOrigin::Begin: h->position = offset; break;
        case SeekOrigin::Current: h->position += offset; break;
        case SeekOrigin::End: h->position = Size() + offset; break;
    }
    return h->position;
}

bool TAbstractFile::LockRange(std::int64_t first, std::int64_t length) {
    std::lock_guard guard(lock_);
    // The last byte is inclusive: first 10 and length 5 give last 14, so a range starting at 15
    // does not collide.
    const std::int64_t last = first + length - 1;
    const bool overlaps = std::any_of(ranges_.begin(), ranges_.end(), [&](const LockedRange& r) {
        return (r.first <= first && first <= r.last) || (r.first >= first && last >= r.first);
    });
    if (overlaps) return false;
    ranges_.push_back(LockedRange{first, last, length});
    return true;
}

bool TAbstractFile::UnlockRange(std::int64_t first, std::int64_t length) {
    std::lock_guard guard(lock_);
    // Only a range with the same start and length as when it was locked is released; part of one,
    // or two neighbours at once, is not found.
    const auto found = std::find_if(ranges_.begin(), ranges_.end(), [&](const LockedRange& r) {
        return r.first == first && r.length == length;
    });
    if (found == ranges_.end()) return false;
    ranges_.erase(found);
    return true;
}

int TAbstractFile::SetFileName(const std::string& name) {
    std::lock_guard guard(lock_);
    Rename(name);
    return 0;
}

}  // namespace qm::engine
