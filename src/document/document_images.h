#pragma once

#include <memory>
#include <string>

#include "container/memory_stream.h"
#include "container/stream_collection.h"
#include "filesafety/collection_files.h"
#include "filesafety/file_fingerprint.h"

namespace qm::document {

// The two table images a document file holds.
struct TDocumentImages {
    container::TMemoryStream Topics;
    container::TMemoryStream Articles;
};

class TDocumentTables;

// What reading a document file gave: tables of their own holding its
// contents, checked completely, and the fingerprint of the bytes read.
struct TReadDocument {
    TReadDocument();
    ~TReadDocument();
    TReadDocument(TReadDocument&&) noexcept;
    TReadDocument& operator=(TReadDocument&&) noexcept;

    std::unique_ptr<TDocumentTables> Tables;
    filesafety::TFileFingerprint Fingerprint;
};

// Reading and writing a document file touch nothing but their arguments, so
// a program may run them away from the thread that owns its tables. Both go
// through `collection`, whose settings (compression, cipher, key) apply and,
// after a read, describe the file read; they leave it without streams, also
// when they fail.

// Reads the file into tables of its own and checks them completely. A file
// that is not a sound document raises ECorruptFile, a stream error or
// EDocumentDamaged; a file that cannot be opened raises EFOpenError.
TReadDocument ReadDocumentTables(container::TStreamCollection& collection, const std::string& path);

// Moves both images into the collection under their stream names, topics
// first; `images` is left empty.
void PutDocumentImages(container::TStreamCollection& collection, TDocumentImages& images);

// Writes both images as a document file, replacing `path` only once the
// new file is complete; returns the fingerprint of what was written.
filesafety::TFileFingerprint WriteDocumentImages(container::TStreamCollection& collection,
                                                 const std::string& path, TDocumentImages& images,
                                                 const filesafety::TStoreOptions& options);

}  // namespace qm::document
