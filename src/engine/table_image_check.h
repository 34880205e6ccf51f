#pragma once

#include <cstdint>
#include <span>

namespace qm::engine {

class TDataTable;
struct TableImageLayout;

// The bytes of a table's three files, wherever they lie; Blob is unused for
// a table without blob fields.
struct TTableFileBytes {
    std::span<const std::uint8_t> Data;
    std::span<const std::uint8_t> Index;
    std::span<const std::uint8_t> Blob;
};

// Checks a received image before it replaces anything: its three files
// must pass the checks a table makes when it is first opened, its records
// must be laid out as the table's are (same fields, sizes, offsets and blob
// fields) and its indexes defined as the table's are, since cursors on the
// table keep using the definitions they have. Raises, in the table's name, what opening such
// files would raise (12035, 15878) or else 8961.
void CheckTableImage(const TDataTable& table, const TableImageLayout& layout,
                     std::span<const std::uint8_t> image);

// The same checks for files about to replace the table's, given apart.
void CheckTableFiles(const TDataTable& table, const TTableFileBytes& files);

}  // namespace qm::engine
