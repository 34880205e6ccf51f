#pragma once

#include <cstdint>
#include <vector>

#include "table/field_value.h"

namespace qm::table {

// Where a buffered record stands relative to the stored records.
enum class TBookmarkFlag : std::uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };

// The storage's own token for finding a record again; empty means none.
using TBookmark = std::vector<std::uint8_t>;

// One buffered row. A concrete dataset derives its record image from this and
// hands it out from AllocRecordBuffer; the dataset keeps the rest.
class TRecordBuffer {
public:
    virtual ~TRecordBuffer() = default;

    TBookmarkFlag BookmarkFlag = TBookmarkFlag::bfInserted;
    std::int32_t RecNo = -1;
    TBookmark Bookmark;
    // The calculated fields' values, by the fields' calculation slots.
    std::vector<TFieldValue> CalcValues;
};

}  // namespace qm::table
