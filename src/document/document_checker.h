#pragma once

#include <string>
#include <vector>

#include "document/document_schema.h"
#include "engine/data_table.h"

namespace qm::document {

// Walks one open document table completely: its layout against the schema,
// the data header, every record slot and the deleted-slot chain, every
// index (tree structure, free chains, each key equal to the key rebuilt from
// the record it names, every record reached once), the record count, and
// the blob chains and free-block chain. Problems come back as readable
// lines; damaged contents are reported, never raised. Pages and blocks may
// be read into the table's caches, records are not changed.
std::vector<std::string> CheckDocumentTable(engine::TDataTable& table, const TableSchema& schema);

}  // namespace qm::document
