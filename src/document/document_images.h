#pragma once

#include <string>

#include "container/memory_stream.h"
#include "container/stream_collection.h"

namespace qm::document {

// The two table images a document file holds.
struct TDocumentImages {
    container::TMemoryStream Topics;
    container::TMemoryStream Articles;
};

// Reading and writing a document file touch nothing but their arguments, so
// a program may run them away from the thread that owns its tables. Both go
// through `collection`, whose settings (compression, key) apply, and leave
// it empty, also when they fail.

// Reads the file and checks it completely. A file that is not a sound
// document raises ECorruptFile, a stream error or EDocumentDamaged; a file
// that cannot be opened raises EFOpenError.
TDocumentImages ReadDocumentImages(container::TStreamCollection& collection,
                                   const std::string& path);

// Writes both images as a document file, replacing `path` only once the
// new file is complete.
void WriteDocumentImages(container::TStreamCollection& collection, const std::string& path,
                         TDocumentImages& images);

}  // namespace qm::document
