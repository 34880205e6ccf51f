/*
 * Builds the two tables, opens a cursor on each, and moves whole table images in and out through
 * those cursors. Callers name a table by its schema object, which CursorOf maps to the cursor.
 * Whenever an image has replaced a table's contents, RefreshCursor must run before the cursor is
 * used again; LoadImage does this itself, while for an image arriving in pieces ImageArrived does
 * it.
 */
#include "document/document_tables.h"

#include "document/document_checker.h"
#include "document/stored_image.h"
#include "engine/data_directory.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"

namespace qm::document {

// The members are initialised in the order the class declares them, so the session exists before
// the directory, and the directory before the cursors opened in it.
TDocumentTables::TDocumentTables()
    : directory_(session_.OpenDirectory(kMemoryDatabase, "")),
      articles_(OpenTable(ArticlesSchema())),
      topics_(OpenTable(TopicsSchema())) {}

TDocumentTables::~TDocumentTables() {
    // Members are destroyed only after this body, so the cursors are released by hand here, before
    // the directory they were opened in is closed.
    topics_.reset();
    articles_.reset();
    session_.CloseDirectory(directory_);
}

std::unique_ptr<engine::TDataCursor> TDocumentTables::OpenTable(const TableSchema& schema) {
    auto cursor = std::make_unique<engine::TDataCursor>(directory_);
    cursor->SetTableName(schema.TableName);
    engine::TCursorOptions options;
    options.Exclusive = true;
    cursor->SetOptions(options);
    cursor->CreateTableFromDefinition(EngineDefinition(schema));
    cursor->ActivateCursor();
    cursor->SelectIndexByName(kOrderIndex);
    return cursor;
}

engine::TDataCursor& TDocumentTables::CursorOf(const TableSchema& schema) {
    // Compares addresses, not contents: any schema object other than the one TopicsSchema()
    // returns selects the articles.
    return &schema == &TopicsSchema() ? *topics_ : *articles_;
}

container::TMemoryStream TDocumentTables::SaveImage(const TableSchema& schema) {
    return StoredImage(CursorOf(schema).Table());
}

void TDocumentTables::LoadImage(const TableSchema& schema, std::span<const std::uint8_t> image) {
    engine::TDataCursor& cursor = CursorOf(schema);
    engine::TDataTable& table = cursor.Table();
    // An image has its length prefixes even for an empty table, so no bytes
    // at all is a damaged stream, not an order to empty the table.
    if (image.empty())
        engine::RaiseRecorded(engine::kInvalidMemoryLength, table.TableName(), "", "", "");
    table.ApplyImage(image);
    RefreshCursor(cursor);
}

void TDocumentTables::RefreshCursor(engine::TDataCursor& cursor) {
    // A key range and position set on the old contents mean nothing in the new, so the range goes
    // first and the cursor then starts before the first row.
    cursor.ClearKeyRange();
    cursor.GoBeforeFirst();
    cursor.RefreshPosition();
}

void TDocumentTables::ExpectImage(const TableSchema& schema) {
    (&schema == &TopicsSchema() ? topicsArrived_ : articlesArrived_) = false;
}

void TDocumentTables::ImageArrived(const TableSchema& schema) {
    // The flag is set after the refresh, so an exception there leaves the image counted as not
    // arrived.
    RefreshCursor(CursorOf(schema));
    (&schema == &TopicsSchema() ? topicsArrived_ : articlesArrived_) = true;
}

bool TDocumentTables::HasArrivedImage(const TableSchema& schema) const {
    return &schema == &TopicsSchema() ? topicsArrived_ : articlesArrived_;
}

std::vector<std::string> TDocumentTables::Check() {
    std::vector<std::string> problems = CheckDocumentTable(topics_->Table(), TopicsSchema());
    const std::vector<std::string> articles =
        CheckDocumentTable(articles_->Table(), ArticlesSchema());
    problems.insert(problems.end(), articles.begin(), articles.end());
    return problems;
}

}  // namespace qm::document
