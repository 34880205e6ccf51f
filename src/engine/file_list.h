#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/abstract_file.h"

namespace qm::engine {

enum class FileKind { Disk, Memory };

// The process-wide directory of every file the engine has created or opened.
// Memory files live here until they are deleted or the list is destroyed,
// which is what lets a closed in-memory table be reopened with its records.
// Results are a handle number (> 0) or a negated engine error code.
class TFileList {
public:
    static TFileList& Instance();

    TFileList() = default;
    ~TFileList();
    TFileList(const TFileList&) = delete;
    TFileList& operator=(const TFileList&) = delete;

    struct OpenResult {
        int Handle = 0;  // or a negated engine error code
        TAbstractFile* File = nullptr;
        bool ReadOnly = false;
    };

    OpenResult CreateListedFile(std::string_view name, FileKind kind, bool temporary);
    OpenResult OpenListedFile(std::string_view name, FileKind kind, const TFileOpenFlags& flags);
    int CloseListedFile(TAbstractFile* file, FileKind kind, int handle);
    int RenameListedFile(std::string_view name, FileKind kind, std::string_view newName);
    int CopyListedFile(TAbstractFile* file, int handle, std::string_view newName, FileKind kind);
    int RestoreListedFile(TAbstractFile* file, int handle, std::string_view name, FileKind kind);
    int DeleteListedFile(std::string_view name, FileKind kind);
    bool ListedFileExists(std::string_view name, FileKind kind);
    // Lists a read-only memory file over `bytes`, which must stay alive
    // while it is listed, in place of a memory file of that name that is not
    // open: the first bytes of a file of `size` bytes (see TMemoryView). 0,
    // or a negated engine error code.
    int ListMemoryView(std::string_view name, std::span<const std::uint8_t> bytes,
                       std::int64_t size, std::int64_t* wantedEnd = nullptr);

private:
    using Entry = std::unique_ptr<TAbstractFile>;

    std::vector<Entry>::iterator Find(std::string_view name, FileKind kind);
    void Remove(TAbstractFile* file);
    int Transfer(TAbstractFile* from, int fromHandle, TAbstractFile* to, int toHandle);

    std::recursive_mutex lock_;
    std::vector<Entry> files_;
};

// Names match after trimming spaces, ignoring ASCII case.
bool SameFileName(std::string_view a, std::string_view b);
// What is left of a name without its directory part and extension, trimmed.
std::string BareFileName(std::string_view name);

}  // namespace qm::engine
