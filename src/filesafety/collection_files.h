#pragma once

#include <filesystem>
#include <string>

#include "container/stream_collection.h"
#include "filesafety/file_fingerprint.h"

namespace qm::filesafety {

// How a document is written.
struct TStoreOptions {
    // The file's previous version is kept as "NAME.qmr~".
    bool KeepPreviousVersion = true;
    // When not empty, the write holds the document's lock under this name.
    std::string LockingProgram;
};

// The stream collection's own file functions, remembering what was read or
// written, so that a later change by someone else can be told (see
// CompareWithDisk). The fingerprint is of the very bytes read or written.
TFileFingerprint LoadCollectionFile(container::TStreamCollection& collection,
                                    const std::filesystem::path& path);
TFileFingerprint StoreCollectionFile(const container::TStreamCollection& collection,
                                     const std::filesystem::path& path,
                                     const TStoreOptions& options);

}  // namespace qm::filesafety
