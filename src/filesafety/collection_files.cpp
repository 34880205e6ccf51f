#include "filesafety/collection_files.h"

#include <optional>

#include "container/file_io.h"
#include "filesafety/document_lock.h"
#include "filesafety/previous_version.h"

namespace qm::filesafety {

TFileFingerprint LoadCollectionFile(container::TStreamCollection& collection,
                                    const std::filesystem::path& path) {
    // The file's state comes first: a change after it shows as a difference.
    const TFileFingerprint statted = StatFile(path);
    container::TMemoryStream file = container::ReadWholeFile(path);
    // Reading leaves the file's bytes alone, so they are hashed meanwhile.
    std::future<TFileFingerprint> fingerprint = FingerprintAlongside(statted, file.Bytes());
    collection.ReadCollection(file);
    return fingerprint.get();
}

TFileFingerprint StoreCollectionFile(const container::TStreamCollection& collection,
                                     const std::filesystem::path& path,
                                     const TStoreOptions& options) {
    container::TMemoryStream file;
    collection.WriteCollection(file);
    std::optional<TDocumentLock> lock;
    if (!options.LockingProgram.empty())
        lock.emplace(path, options.LockingProgram);
    if (options.KeepPreviousVersion)
        KeepPreviousVersion(path);
    container::ReplaceFileContents(path, file.Bytes());
    // Taken after the write, the file's state may already be someone
    // else's; CompareWithDisk then still compares the bytes, as the write is
    // too recent to trust the state alone.
    return FingerprintOf(StatFile(path), file.Bytes());
}

}  // namespace qm::filesafety
