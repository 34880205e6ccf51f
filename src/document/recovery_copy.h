#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "container/memory_stream.h"
#include "document/document_contents.h"
#include "document/document_core.h"
#include "document/recovery_records.h"
#include "filesafety/document_lock.h"

namespace qm::document {

// Crash recovery. While a document has unsaved changes the desktop program
// writes a copy of it now and then into a folder of its state
// (filesafety::StateFolder("recovery")), and removes it once the document
// is saved or closed and on a clean exit; a copy that outlives its program
// is offered back at the next start.
//
// Taking a copy is split so that typing never waits for it: a snapshot of
// the tables' stored images (and of the article being edited) is taken on
// the thread that owns the document, quickly, and the slow part —
// compressing and writing — runs on any thread from the snapshot alone.

// What a copy will hold.
struct TRecoverySnapshot {
    TRecoveryInfo Info;
    container::TMemoryStream Topics;
    container::TMemoryStream Articles;
    std::optional<TPendingArticle> Pending;
    // Enciphered documents stay enciphered in their copies.
    std::string Key;
    std::uint64_t Generation = 0;
};

// One document's copy. Its file's name is the document's name with a part
// of its own ("notes-1a2b3c4d-5e6f7a8b.qmr"), so that two programs, or a
// crashed run and the next one, never write over each other's copies; the
// running program holds a lock on its copy, which tells a live copy from
// one left behind.
class TRecoveryWriter {
public:
    explicit TRecoveryWriter(std::filesystem::path folder);
    // Leaves the copy where it is: a clean exit calls Discard first.
    ~TRecoveryWriter() = default;
    TRecoveryWriter(const TRecoveryWriter&) = delete;
    TRecoveryWriter& operator=(const TRecoveryWriter&) = delete;

    // On the document's thread: the tables' stored images, without ending
    // an edit in progress; that article, with what its controls hold, goes
    // along as the pending article.
    TRecoverySnapshot Take(TDocumentCore& core);
    // On any thread: writes the copy, replacing the previous one in one
    // step. A snapshot taken before the last Discard is dropped, so that a
    // write that was on its way when the document was saved cannot bring
    // the copy back.
    void Write(TRecoverySnapshot snapshot);
    // Removes the copy.
    void Discard();

    // The copy's file; empty while there is none.
    std::filesystem::path CopyPath() const;

private:
    void RemoveCopy();

    const std::filesystem::path folder_;
    mutable std::mutex mutex_;
    std::uint64_t generation_ = 0;
    std::uint64_t discarded_ = 0;
    std::string documentPath_;
    std::filesystem::path copy_;
    std::optional<filesafety::TDocumentLock> owner_;
};

// A copy left behind by a program that ended without removing it.
struct TRecoveryCopy {
    std::filesystem::path CopyPath;
    TRecoveryInfo Info;
    std::filesystem::file_time_type Written;
    // Whether the copy is newer than its document's file, or there is no
    // such file: only then does it hold work the file lacks.
    bool NewerThanDocument = false;
};

// The copies in `folder` that no running program holds, oldest first.
std::vector<TRecoveryCopy> FindRecoveryCopies(const std::filesystem::path& folder);

// Loads a copy into the core as the document it was made for: its file
// name, what its file was when last read or written, the pending article
// posted, and the document modified. A damaged copy is refused with
// EDocumentDamaged and changes nothing; `key` opens an enciphered one.
void RestoreRecoveryCopy(TDocumentCore& core, const TRecoveryCopy& copy,
                         const std::optional<std::string>& key = std::nullopt);

// Removes a copy that is not wanted.
void DiscardRecoveryCopy(const TRecoveryCopy& copy);

}  // namespace qm::document
