/*
 * Reads a file whole into memory, and replaces a file by writing a temporary one beside it and
 * renaming that over the target. Two guards own what must be undone: one closes the descriptor,
 * the other removes the temporary name until the rename has succeeded. Replacing depends on its
 * order: write, sync, close, rename, then sync the folder. Messages about failed system calls take
 * their reason from errno, so it has to be read before another call can change it.
 */
#include "container/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "container/stream_error.h"

namespace qm::container {
namespace {

std::string Reason() {
    return std::strerror(errno);
}

// Closes the descriptor on every path.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) : fd_(fd) {}
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    ~TFileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes now, reporting the error a delayed write may only show here.
    bool Close() {
        // Cleared before the close, even one that fails, so the destructor cannot close the same
        // number again after another open has reused it.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Removes the temporary file unless the rename took it over.
class TTemporaryFile {
public:
    explicit TTemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    ~TTemporaryFile() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }

    const std::filesystem::path& Path() const { return path_; }
    // An empty path turns the destructor into a no-op.
    void Keep() { path_.clear(); }

private:
    std::filesystem::path path_;
};

// A fresh, unused name beside the target.
std::filesystem::path TemporaryName(const std::filesystem::path& target, unsigned attempt) {
    // The process id separates processes and the counter separates calls within one. For target
    // "a.dat" in process 41, the first name is ".a.dat.tmp-41-0-0" and a retry gives
    // ".a.dat.tmp-41-1-1".
    static std::atomic<unsigned> counter{0};
    std::string name = ".";
    for (const std::string& part :
         {target.filename().string(), std::string(".tmp-"), std::to_string(::getpid()),
          std::string("-"), std::to_string(counter++), std::string("-"), std::to_string(attempt)}) {
        name += part;
    }
    return std::filesystem::path(target).replace_filename(name);
}

void WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    // A write may accept only part: if 60 of 100 bytes go out, the next round offers the remaining
    // 40.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EWriteError("Stream write error: " + Reason());
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

// Makes the rename itself durable; the data is already safe, so a folder
// that cannot be synced is not an error.
void SyncFolder(const std::filesystem::path& file) {
    // A bare file name has an empty parent path, which cannot be opened, so the current folder is
    // named explicitly.
    const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    TFileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid()) {
        ::fsync(fd.Get());
    }
}

}  // namespace

std::filesystem::path FollowLinks(const std::filesystem::path& fileName) {
    // With an error code these calls report failure without throwing, and the path is then
    // returned as given.
    std::error_code error;
    if (std::filesystem::is_symlink(fileName, error)) {
        const auto resolved = std::filesystem::weakly_canonical(fileName, error);
        if (!error) {
            return resolved;
        }
    }
    return fileName;
}

TMemoryStream ReadWholeFile(const std::filesystem::path& fileName) {
    TFileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        throw EFOpenError("Cannot open file \"" + fileName.string() + "\". " + Reason());
    }
    TMemoryStream contents;
    std::array<std::uint8_t, 65536> chunk{};
    for (;;) {
        const ssize_t got = ::read(fd.Get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EReadError();
        }
        if (got == 0) {
            break;
        }
        contents.Write(chunk.data(), static_cast<std::size_t>(got));
    }
    contents.SetPosition(0);
    return contents;
}

void ReplaceFileContents(const std::filesystem::path& fileName,
                         std::span<const std::uint8_t> contents) {
    const auto target = FollowLinks(fileName);
    const auto cannotCreate = [&] {
        return EFCreateError("Cannot create file \"" + fileName.string() + "\". " + Reason());
    };
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        throw EFCreateError("Cannot create file \"" + fileName.string() +
                            "\". It is not a regular file, and only regular files are replaced.");
    }

    // Declared before the descriptor guard, so on an exception the file is closed first and
    // unlinked second. It stays empty until an open succeeds, because a name that already existed
    // belongs to someone else and must not be removed.
    std::optional<TTemporaryFile> temporary;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0; ++attempt) {
        auto name = TemporaryName(target, attempt);
        // O_EXCL makes the open fail on an existing name instead of reusing that file. Only that
        // failure leads to another name.
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary.emplace(std::move(name));
        } else if (errno != EEXIST || attempt == 100) {
            throw cannotCreate();
        }
    }
    TFileDescriptor file(fd);

    // A replaced file keeps its permissions.
    if (exists) {
        ::fchmod(file.Get(), existing.st_mode & 07777);
    }
    WriteAll(file.Get(), contents);
    // The data must be on disk before the rename, or a crash could leave the target's name on
    // incomplete contents. If the sync fails, the close is left to the guard, so errno still
    // describes the sync.
    if (::fsync(file.Get()) != 0 || !file.Close()) {
        throw EWriteError("Stream write error: " + Reason());
    }
    if (::rename(temporary->Path().c_str(), target.c_str()) != 0) {
        throw cannotCreate();
    }
    temporary->Keep();
    SyncFolder(target);
}

}  // namespace qm::container
