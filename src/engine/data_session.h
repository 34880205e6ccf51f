#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_list.h"

namespace qm::engine {

class TDataDirectory;

// The engine's session: the databases (directories) in use, the table
// passwords it knows and the settings every table of the session follows.
class TDataSession {
public:
    static constexpr int kDefaultLockRetryCount = 15;
    static constexpr std::chrono::milliseconds kDefaultLockRetryPause{100};
    // A database of this name (compared ignoring case) holds in-memory
    // tables and has no path.
    static constexpr std::string_view kMemoryDatabaseName = "Memory";

    explicit TDataSession(TFileList& files = TFileList::Instance());
    ~TDataSession();
    TDataSession(const TDataSession&) = delete;
    TDataSession& operator=(const TDataSession&) = delete;

    // The open directory with the same resolved path (its use count grows),
    // or a new one. An empty path means the session's start-up directory.
    TDataDirectory& OpenDirectory(std::string_view databaseName, std::string_view path);
    // 0, or -11013 when the directory is not one this session has open. The
    // directory is freed when its use count reaches 0.
    int CloseDirectory(TDataDirectory& directory);

    // Passwords compare case-sensitively, after trimming blanks.
    void AddPassword(std::string_view password);
    void RemovePassword(std::string_view password);
    bool HasPassword(std::string_view password) const;
    std::vector<std::string> Passwords() const;

    int LockRetryCount() const { return lockRetryCount_; }
    std::chrono::milliseconds LockRetryPause() const { return lockRetryPause_; }
    void SetLockRetries(int count, std::chrono::milliseconds pause);
    // When on, disk files are opened write-through and never flushed
    // explicitly.
    bool WriteThrough() const { return writeThrough_; }
    void SetWriteThrough(bool on) { writeThrough_ = on; }
    // When on, cursors check for changes by others at the start of every
    // operation instead of before each cache miss.
    bool StrictChangeDetection() const { return strictChangeDetection_; }
    void SetStrictChangeDetection(bool on) { strictChangeDetection_ = on; }

    // Language and sort order new tables get when none is named: the
    // engine's own byte order, the only one it can build keys in.
    std::uint16_t DefaultLanguage() const { return 0; }
    std::uint16_t DefaultSortOrder() const { return 0; }
    const std::string& StartDirectory() const { return startDirectory_; }
    const std::string& PrivateDirectory() const { return privateDirectory_; }
    void SetPrivateDirectory(std::string path) { privateDirectory_ = std::move(path); }

    TFileList& Files() const { return files_; }

private:
    struct DirectoryEntry {
        std::unique_ptr<TDataDirectory> Directory;
        int UseCount = 0;
    };

    TFileList& files_;
    mutable std::mutex lock_;
    std::vector<DirectoryEntry> directories_;
    std::vector<std::string> passwords_;
    int lockRetryCount_ = kDefaultLockRetryCount;
    std::chrono::milliseconds lockRetryPause_ = kDefaultLockRetryPause;
    bool writeThrough_ = false;
    bool strictChangeDetection_ = false;
    std::string startDirectory_;
    std::string privateDirectory_;
};

// The process's default session exists between StartEngine and StopEngine;
// asking for it outside that time raises 10758.
void StartEngine();
void StopEngine();
bool EngineStarted();
TDataSession& DefaultSession();

}  // namespace qm::engine
