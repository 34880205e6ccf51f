#pragma once

#include <string>

#include "container/entry_check.h"
#include "document/document_schema.h"
#include "engine/engine_error.h"

namespace qm::document {

class TDocumentTables;

// Checks for the streams that hold a document's table images, made against
// `tables` while a document file is read: a stream whose image cannot be
// sound raises EDocumentDamaged, naming the problem as LoadDocumentTables
// does, as soon as the bytes that decide it are in, so that a damaged or
// crafted stream costs no more than its bytes up to the damage however long
// it claims to be. Other streams are not looked at. `tables` must outlive
// the checks.
container::TEntryChecks ImageStreamChecks(TDocumentTables& tables);

// The same checks, made while the streams' bytes go straight into the
// tables' files as they arrive rather than into the collection: once a
// stream's last byte is in, its table holds the image (see
// TDocumentTables::HasArrivedImage), and the collection keeps the stream
// without its bytes. A refused stream leaves its table as it was.
container::TEntryTakers ImageStreamTakers(TDocumentTables& tables);

// How an image the engine refuses is reported.
std::string ImageProblem(const TableSchema& schema, const engine::EEngineError& error);

}  // namespace qm::document
