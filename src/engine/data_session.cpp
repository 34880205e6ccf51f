/*
 * Keeps the engine's default session and implements what a session shares among its tables: open
 * directories, known passwords and lock retry settings. Directories are counted by use and found
 * again by resolved path; lock_ guards their list and the passwords. StartEngine has to run before
 * DefaultSession, which raises an error otherwise.
 */
#include "engine/data_session.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/data_directory.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/table_definition_check.h"

namespace qm::engine {
namespace {

std::unique_ptr<TDataSession>& DefaultSessionSlot() {
    static std::unique_ptr<TDataSession> session;
    return session;
}

// Uses the overload that reports through an error code, so a failure gives an empty string instead
// of an exception.
std::string CurrentDirectory() {
    std::error_code error;
    const auto path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

}  // namespace

TDataSession::TDataSession(TFileList& files) : files_(files), startDirectory_(CurrentDirectory()) {}

// Defined here because the directory entries own TDataDirectory objects, a type the header only
// declares.
TDataSession::~TDataSession() = default;

TDataDirectory& TDataSession::OpenDirectory(std::string_view databaseName, std::string_view path) {
    // Built before the search because its resolved path is what the entries are compared by. On a
    // match it is discarded, and the open directory's count goes up, say from 1 to 2.
    auto made =
        std::make_unique<TDataDirectory>(*this, std::string(databaseName), std::string(path));
    std::lock_guard guard(lock_);
    for (DirectoryEntry& entry : directories_) {
        if (entry.Directory->ResolvedPath() == made->ResolvedPath()) {
            ++entry.UseCount;
            return *entry.Directory;
        }
    }
    directories_.push_back(DirectoryEntry{std::move(made), 1});
    // The reference stays good when the vector grows, since the entries hold the directory by
    // pointer.
    return *directories_.back().Directory;
}

int TDataSession::CloseDirectory(TDataDirectory& directory) {
    std::lock_guard guard(lock_);
    const auto found = std::find_if(
        directories_.begin(), directories_.end(),
        [&](const DirectoryEntry& entry) { return entry.Directory.get() == &directory; });
    if (found == directories_.end() || found->UseCount < 1)
        return -kAccessDenied;
    if (--found->UseCount == 0)
        directories_.erase(found);
    return 0;
}

void TDataSession::AddPassword(std::string_view password) {
    std::lock_guard guard(lock_);
    const std::string trimmed = TrimmedPassword(password);
    if (std::find(passwords_.begin(), passwords_.end(), trimmed) == passwords_.end()) {
        passwords_.push_back(trimmed);
    }
}

void TDataSession::RemovePassword(std::string_view password) {
    std::lock_guard guard(lock_);
    std::erase(passwords_, TrimmedPassword(password));
}

bool TDataSession::HasPassword(std::string_view password) const {
    std::lock_guard guard(lock_);
    return std::find(passwords_.begin(), passwords_.end(), TrimmedPassword(password)) !=
           passwords_.end();
}

std::vector<std::string> TDataSession::Passwords() const {
    std::lock_guard guard(lock_);
    // Returns a copy made under the lock, so a caller can loop over it while passwords are added
    // or removed.
    return passwords_;
}

void TDataSession::SetLockRetries(int count, std::chrono::milliseconds pause) {
    lockRetryCount_ = std::max(0, count);
    lockRetryPause_ = std::max(std::chrono::milliseconds(0), pause);
}

// A second call keeps the session that exists.
void StartEngine() {
    auto& session = DefaultSessionSlot();
    if (!session)
        session = std::make_unique<TDataSession>();
}

// Destroys the session with the directories it owns, whatever their use counts; references to
// either end here.
void StopEngine() {
    DefaultSessionSlot().reset();
}

bool EngineStarted() {
    return DefaultSessionSlot() != nullptr;
}

TDataSession& DefaultSession() {
    auto& session = DefaultSessionSlot();
    if (!session)
        RaiseRecorded(kNotInitialized, "", "", "", "");
    return *session;
}

}  // namespace qm::engine
