#pragma once

#include "document/document_schema.h"
#include "document/problem_list.h"
#include "engine/data_table.h"

namespace qm::document {

// Compares a loaded table's field descriptors, record size and index
// descriptors with the ones the schema builds. Records and keys can only be
// read by the layout the schema gives, so false means nothing else of the
// table should be looked at.
bool CheckTableLayout(const engine::TDataTable& table, const TableSchema& schema,
                      TProblemList& problems);

}  // namespace qm::document
