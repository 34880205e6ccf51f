#pragma once

#include "container/memory_stream.h"
#include "engine/data_table.h"

namespace qm::document {

// The table's image as saving writes it, in one copy: its caches are
// flushed into its files first, and an edit in progress on a cursor of the
// table is neither ended nor in the image.
container::TMemoryStream StoredImage(engine::TDataTable& table);

}  // namespace qm::document
