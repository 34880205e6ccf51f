#include "filesafety/document_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "container/file_io.h"

namespace qm::filesafety {
namespace {

constexpr std::chrono::milliseconds kPollInterval{50};
constexpr std::size_t kMaxHolderBytes = 1024;
constexpr std::size_t kMaxNameLength = 100;

// Closes the descriptor unless it is kept.
class TDescriptor {
public:
    explicit TDescriptor(int fd) : fd_(fd) {}
    ~TDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

[[noreturn]] void Fail(const std::filesystem::path& lockFile) {
    throw EDocumentLockFailed("Cannot lock the document through \"" + lockFile.string() +
                              "\": " + std::strerror(errno));
}

// The lock taken is on the file that still has the lock file's name: a
// holder removes it when done, and one who opened it before then must
// start again with the file that takes its place.
bool StillNamed(int fd, const std::filesystem::path& lockFile) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(lockFile.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::string HostName() {
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return {};
    return name.data();
}

void WriteHolder(int fd, const std::string& program) {
    const std::string text = std::to_string(::getpid()) + "\n" + program + "\n" + HostName() + "\n";
    // Who holds the lock is a courtesy to those kept waiting; the lock
    // holds without it.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
    }
}

// Only what can be shown: a name cut short, control characters dropped.
std::string Printable(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F && shown.size() < kMaxNameLength)
            shown += c;
    }
    return shown;
}

TLockHolder ReadHolder(int fd) {
    std::array<char, kMaxHolderBytes> bytes{};
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
    std::istringstream lines(
        std::string(bytes.data(), got > 0 ? static_cast<std::size_t>(got) : 0));
    std::string process;
    std::string program;
    std::string host;
    std::getline(lines, process);
    std::getline(lines, program);
    std::getline(lines, host);
    TLockHolder holder;
    try {
        holder.Process = std::stol(process);
    } catch (const std::exception&) {
        holder.Process = 0;
    }
    holder.Program = Printable(program);
    holder.Host = Printable(host);
    return holder;
}

}  // namespace

std::string TLockHolder::Describe() const {
    if (Process <= 0)
        return "another program";
    std::string text = Program.empty() ? std::string("a program") : Program;
    text += " (process " + std::to_string(Process);
    if (!Host.empty())
        text += " on " + Host;
    return text + ")";
}

EDocumentLocked::EDocumentLocked(TLockHolder holder)
    : std::runtime_error("The document is in use by " + holder.Describe() + "."),
      holder_(std::move(holder)) {}

std::filesystem::path LockFilePath(const std::filesystem::path& document) {
    const std::filesystem::path file = container::FollowLinks(document);
    std::filesystem::path lock = file;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about a literal
    // put in front of a string.
    std::string name = ".";
    name += file.filename().string();
    name += ".lock";
    lock.replace_filename(name);
    return lock;
}

TDocumentLock::TDocumentLock(const std::filesystem::path& document, const std::string& program,
                             std::chrono::milliseconds patience)
    : lockFile_(LockFilePath(document)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // Never through a symbolic link planted in the lock file's place.
        TDescriptor fd(::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (fd.Get() < 0)
            Fail(lockFile_);
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
            if (!StillNamed(fd.Get(), lockFile_))
                continue;
            WriteHolder(fd.Get(), program);
            fd_ = fd.Release();
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            Fail(lockFile_);
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            throw EDocumentLocked(ReadHolder(fd.Get()));
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kPollInterval, deadline - now));
    }
}

TDocumentLock::~TDocumentLock() {
    // Removed while still held, so that no one takes a lock on a file that
    // is about to lose its name; see StillNamed.
    ::unlink(lockFile_.c_str());
    ::close(fd_);
}

}  // namespace qm::filesafety
