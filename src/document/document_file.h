#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "container/stream_collection.h"
#include "document/document_contents.h"

namespace qm::document {

struct StreamInfo {
    std::string Name;
    std::int64_t Size = 0;
};

struct TableInfo {
    std::string TableName;
    std::string StreamName;
    std::int64_t Records = 0;
    std::int64_t IndexPages = 0;
    std::int64_t BlobBlocks = 0;
};

struct DocumentFileInfo {
    bool Compressed = false;
    bool Encrypted = false;
    std::vector<StreamInfo> Streams;
    TableInfo Topics;
    TableInfo Articles;
};

// `key` opens an enciphered document; without one such a file reads as
// corrupt.

// What the file holds. Raises when the container or a table image cannot
// be read (the container's or the engine's errors), and EDocumentDamaged
// when a table's stream is missing.
DocumentFileInfo InspectDocumentFile(const std::filesystem::path& path,
                                     const std::optional<std::string>& key = std::nullopt);

// How a problem of the container itself (not of a table) begins.
inline constexpr std::string_view kContainerProblem = "container: ";

// Every problem of the file, container faults included, as readable lines;
// empty for a sound document. Raises only when the file cannot be read.
std::vector<std::string> CheckDocumentFile(const std::filesystem::path& path,
                                           const std::optional<std::string>& key = std::nullopt);

// The contents of a sound document, opened as the program opens it; a file
// with any problem is refused with EDocumentDamaged naming the first one.
DocumentContents ReadDocumentContents(const std::filesystem::path& path,
                                      const std::optional<std::string>& key = std::nullopt);

// The same for a collection already loaded.
std::vector<std::string> CheckDocumentCollection(const container::TStreamCollection& collection);

// The same for the bytes of a document file held in memory.
std::vector<std::string> CheckDocumentBytes(container::TMemoryStream& file,
                                            const std::optional<std::string>& key = std::nullopt);

class TDocumentCore;

// Opens the file in `core` as the program opens it; a file with any problem
// is refused with EDocumentDamaged naming the first one, and one that does
// not exist with the container's open error.
void OpenDocument(TDocumentCore& core, const std::filesystem::path& path,
                  const std::optional<std::string>& key = std::nullopt);

class TDocumentTables;

// Fills `tables` from a document and checks them completely; a file with
// any problem is refused with EDocumentDamaged naming the first one. The
// collection's streams are dropped once the tables hold their images.
void LoadDocumentTables(container::TStreamCollection& collection, TDocumentTables& tables);

// Builds a new document from `contents` as the program's commands add
// topics and articles, topics first, each list in its order, and saves it
// as the program saves, replacing `path` only once written in full; with a
// key, enciphered with it.
void WriteDocumentContents(const DocumentContents& contents, const std::filesystem::path& path,
                           const std::optional<std::string>& key = std::nullopt);

// The bytes of that document file.
container::TMemoryStream DocumentFileBytes(const DocumentContents& contents,
                                           const std::optional<std::string>& key = std::nullopt);

}  // namespace qm::document
