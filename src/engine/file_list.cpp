/*
 * Keeps one list that owns file objects for memory and disk files and hands out handles on them.
 * Each operation takes the list's lock, finds an entry by kind and name, and answers with a
 * handle, a flag or a negated error code. The lock is re-entrant because copying and restoring
 * call the create, open and close operations while already holding it. A disk entry leaves the
 * list with its last handle, while a memory entry that is not temporary stays listed after
 * closing, since the list holds its only contents.
 */
#include "engine/file_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "engine/engine_error_codes.h"
#include "engine/memory_file.h"
#include "engine/memory_view.h"
#include "engine/name_text.h"
#include "engine/physical_file.h"

namespace qm::engine {
namespace {

// A read that returns fewer bytes than this ends the copy in Transfer.
constexpr std::int32_t kCopyPiece = 65535;

// Kind is part of a file's identity: a memory file and a disk file may be listed under the same
// name at once.
bool KindMatches(const TAbstractFile& file, FileKind kind) {
    return file.IsMemoryFile() == (kind == FileKind::Memory);
}

bool DiskFileExists(std::string_view path) {
    struct stat info {};
    return ::stat(std::string(path).c_str(), &info) == 0;
}

}  // namespace

// " Orders.DAT " and "orders.dat" match; spaces inside a name still count.
bool SameFileName(std::string_view a, std::string_view b) {
    a = TrimSpaces(a);
    b = TrimSpaces(b);
    // The sizes must be compared first, since std::equal takes no end for b and would read past
    // it.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The directory part goes first so that a dot in it is not taken for the extension: "v1.2/orders"
// gives "orders", as does "v1.2/orders.dat". A name such as ".dat" gives an empty string, which
// creating and listing refuse.
std::string BareFileName(std::string_view name) {
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(TrimSpaces(name));
}

TFileList& TFileList::Instance() {
    static TFileList list;
    return list;
}

TFileList::~TFileList() = default;

// The iterator holds only until files_ next gains or loses an entry, so callers use it before
// changing the list.
std::vector<TFileList::Entry>::iterator TFileList::Find(std::string_view name, FileKind kind) {
    return std::find_if(files_.begin(), files_.end(), [&](const Entry& file) {
        return KindMatches(*file, kind) && SameFileName(file->Name(), name);
    });
}

// Destroys the file object too, as the entry owns it; the pointer must not be used afterwards.
void TFileList::Remove(TAbstractFile* file) {
    std::erase_if(files_, [file](const Entry& entry) { return entry.get() == file; });
}

// A closed file already listed under the name is reused as the object to create into; one with
// open handles is refused.
TFileList::OpenResult TFileList::CreateListedFile(std::string_view name, FileKind kind,
                                                  bool temporary) {
    std::lock_guard guard(lock_);
    if (BareFileName(name).empty()) return {-kInvalidPath};
    auto found = Find(name, kind);
    TAbstractFile* file = nullptr;
    if (found != files_.end()) {
        file = found->get();
        if (file->OpenHandleCount() > 0) return {-kAccessDenied};
    } else {
        Entry made;
        if (kind == FileKind::Memory) {
            made = std::make_unique<TMemoryFile>(std::string(TrimSpaces(name)));
        } else {
            made = std::make_unique<TPhysicalFile>(std::string(TrimSpaces(name)));
        }
        file = made.get();
        files_.push_back(std::move(made));
    }
    file->SetFlags(TFileOpenFlags{true, temporary, false, false});
    if (kind == FileKind::Disk) {
        // An entry whose file could not be created on disk is dropped, so a later lookup does not
        // find it.
        if (const int rc = static_cast<TPhysicalFile*>(file)->OpenOnDisk(true); rc != 0) {
            Remove(file);
            return {rc};
        }
    }
    return {file->CreateFileHandle(), file, false};
}

TFileList::OpenResult TFileList::OpenListedFile(std::string_view name, FileKind kind,
                                                const TFileOpenFlags& flags) {
    std::lock_guard guard(lock_);
    auto found = Find(name, kind);
    TAbstractFile* file = nullptr;
    if (found != files_.end()) {
        file = found->get();
        // A second handle needs both sides to share: either the flags the file is open with or the
        // ones asked for can refuse it.
        if (file->OpenHandleCount() > 0 && (file->Flags().Exclusive || flags.Exclusive)) {
            return {-kAccessDenied};
        }
    } else {
        // A memory file exists only as a list entry, so an unlisted one cannot be opened; a disk
        // file may exist unlisted and gets a new entry.
        if (kind == FileKind::Memory) return {-kInvalidPath};
        files_.push_back(std::make_unique<TPhysicalFile>(std::string(TrimSpaces(name))));
        file = files_.back().get();
    }
    // Flags belong to the file object, not to a handle, so the first opener sets them and later
    // ones leave them as they are.
    if (file->OpenHandleCount() == 0) file->SetFlags(flags);
    if (kind == FileKind::Disk) {
        if (const int rc = static_cast<TPhysicalFile*>(file)->OpenOnDisk(false); rc != 0) {
            // With other handles open the object is still in use, and removing it would leave
            // their holders a dangling pointer.
            if (file->OpenHandleCount() == 0) Remove(file);
            return {rc};
        }
    }
    return {file->OpenFileHandle(), file, file->ReadOnly()};
}

int TFileList::CloseListedFile(TAbstractFile* file, FileKind kind, int handle) {
    std::lock_guard guard(lock_);
    // The pointer is only compared with the listed ones until it is found, so a file that has
    // already left the list gives an error instead of being dereferenced.
    const bool listed = std::any_of(files_.begin(), files_.end(), [&](const Entry& entry) {
        return entry.get() == file && KindMatches(*entry, kind);
    });
    if (!listed || file->FindFileHandle(handle) < 0) return -kInvalidPath;
    file->CloseFileHandle(handle);
    if (file->OpenHandleCount() == 0 && (file->Flags().Temporary || kind == FileKind::Disk)) {
        Remove(file);
    }
    return 0;
}

int TFileList::RenameListedFile(std::string_view name, FileKind kind, std::string_view newName) {
    std::lock_guard guard(lock_);
    auto found = Find(name, kind);
    if (found == files_.end()) {
        if (kind == FileKind::Memory) return -kInvalidPath;
        // An unlisted disk file is renamed through a short-lived object that never enters the
        // list.
        TPhysicalFile disk{std::string(TrimSpaces(name))};
        return disk.SetFileName(std::string(TrimSpaces(newName)));
    }
    if ((*found)->OpenHandleCount() > 0) return -kAccessDenied;
    return (*found)->SetFileName(std::string(TrimSpaces(newName)));
}

// Copies from start to end whatever the handles' positions were, and leaves both positions moved.
int TFileList::Transfer(TAbstractFile* from, int fromHandle, TAbstractFile* to, int toHandle) {
    std::vector<std::uint8_t> piece(kCopyPiece);
    from->SeekAtHandle(fromHandle, 0, SeekOrigin::Begin);
    to->SeekAtHandle(toHandle, 0, SeekOrigin::Begin);
    std::int32_t read = 0;
    // A file of exactly 131070 bytes takes two full pieces and then a third read of 0 bytes, which
    // ends the loop.
    do {
        read = from->ReadAtHandle(fromHandle, piece.data(), kCopyPiece);
        if (read > 0 && to->WriteAtHandle(toHandle, piece.data(), read) != read) {
            return -kWriteError;
        }
    } while (read == kCopyPiece);
    // The target ends where the copied bytes end, whatever it held before.
    to->WriteAtHandle(toHandle, nullptr, 0);
    return 0;
}

// Copying a file onto its own name and kind is refused, because the source's open handle makes the
// create fail. The target is closed whether or not the transfer succeeds, and a failed transfer
// does not delete it.
int TFileList::CopyListedFile(TAbstractFile* file, int handle, std::string_view newName,
                              FileKind kind) {
    std::lock_guard guard(lock_);
    const OpenResult made = CreateListedFile(newName, kind, false);
    if (made.Handle < 0) return made.Handle;
    const int rc = Transfer(file, handle, made.File, made.Handle);
    CloseListedFile(made.File, kind, made.Handle);
    return rc;
}

// The reverse of CopyListedFile: the named file is the source, and the already open `file` is
// overwritten through its own handle.
int TFileList::RestoreListedFile(TAbstractFile* file, int handle, std::string_view name,
                                 FileKind kind) {
    std::lock_guard guard(lock_);
    const OpenResult source = OpenListedFile(name, kind, TFileOpenFlags{});
    if (source.Handle < 0) return source.Handle;
    const int rc = Transfer(source.File, source.Handle, file, handle);
    CloseListedFile(source.File, kind, source.Handle);
    return rc;
}

int TFileList::DeleteListedFile(std::string_view name, FileKind kind) {
    std::lock_guard guard(lock_);
    auto found = Find(name, kind);
    if (found == files_.end()) {
        if (kind == FileKind::Memory) return -kInvalidPath;
        TPhysicalFile disk{std::string(TrimSpaces(name))};
        return disk.RemoveFile();
    }
    if ((*found)->OpenHandleCount() > 0) return -kAccessDenied;
    const int rc = (*found)->RemoveFile();
    // The entry goes only once the removal has succeeded; after a failure the file stays listed.
    if (rc == 0) files_.erase(found);
    return rc;
}

bool TFileList::ListedFileExists(std::string_view name, FileKind kind) {
    std::lock_guard guard(lock_);
    if (Find(name, kind) != files_.end()) return true;
    return kind == FileKind::Disk && DiskFileExists(TrimSpaces(name));
}

// Returns no handle: the view is opened by name like any memory file. A closed file it replaces is
// destroyed along with its contents.
int TFileList::ListMemoryView(std::string_view name, std::span<const std::uint8_t> bytes,
                              std::int64_t size, std::int64_t* wantedEnd) {
    std::lock_guard guard(lock_);
    if (BareFileName(name).empty()) return -kInvalidPath;
    auto found = Find(name, FileKind::Memory);
    if (found != files_.end()) {
        if ((*found)->OpenHandleCount() > 0) return -kAccessDenied;
        files_.erase(found);
    }
    files_.push_back(
        std::make_unique<TMemoryView>(std::string(TrimSpaces(name)), bytes, size, wantedEnd));
    return 0;
}

}  // namespace qm::engine
