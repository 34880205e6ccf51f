#pragma once

#include <memory>
#include <string>
#include <vector>

#include "container/memory_stream.h"
#include "document/document_schema.h"
#include "engine/data_cursor.h"
#include "engine/data_session.h"
#include "engine/file_list.h"

namespace qm::document {

// Both tables of a document, built from the schema in an in-memory database
// of their own and open through exclusive cursors on their index "index".
// Files are checked or converted here without touching the tables of any
// other document.
class TDocumentTables {
public:
    TDocumentTables();
    ~TDocumentTables();
    TDocumentTables(const TDocumentTables&) = delete;
    TDocumentTables& operator=(const TDocumentTables&) = delete;

    engine::TDataCursor& Topics() { return *topics_; }
    engine::TDataCursor& Articles() { return *articles_; }
    engine::TDataCursor& CursorOf(const TableSchema& schema);

    // The table's image as saving writes it.
    container::TMemoryStream SaveImage(const TableSchema& schema);
    // Replaces the table by `image`; an image the engine refuses, an empty
    // one among them (11017), raises its error and leaves the table as it
    // was.
    void LoadImage(const TableSchema& schema, std::span<const std::uint8_t> image);
    // For images that arrive a piece at a time (engine::TImageArrival): the
    // table's image is on its way, and counts as not loaded until it has
    // arrived; then the table's files are the image's, and its cursor finds
    // its place again.
    void ExpectImage(const TableSchema& schema);
    void ImageArrived(const TableSchema& schema);
    // Whether the image expected last has arrived.
    bool HasArrivedImage(const TableSchema& schema) const;
    // Both tables walked by the structural checker, topics first.
    std::vector<std::string> Check();

private:
    std::unique_ptr<engine::TDataCursor> OpenTable(const TableSchema& schema);
    // After the table's files were replaced.
    static void RefreshCursor(engine::TDataCursor& cursor);

    engine::TFileList files_;
    engine::TDataSession session_{files_};
    engine::TDataDirectory& directory_;
    std::unique_ptr<engine::TDataCursor> articles_;
    std::unique_ptr<engine::TDataCursor> topics_;
    bool topicsArrived_ = false;
    bool articlesArrived_ = false;
};

}  // namespace qm::document
