/*
 * Clears, copies and compares a key as one unit of flag, field count and image bytes.
 */
#include "table/engine_record_buffer.h"

#include <algorithm>

namespace qm::table {

void TKeyBuffer::Reset() {
    Modified = false;
    FieldCount = 0;
    // Zeroed in place, so the image keeps its record size.
    std::fill(Image.begin(), Image.end(), std::uint8_t(0));
}

void TKeyBuffer::CopyKeyFrom(const TKeyBuffer& other) {
    Modified = other.Modified;
    FieldCount = other.FieldCount;
    Image = other.Image;
}

bool TKeyBuffer::SameKeyAs(const TKeyBuffer& other) const {
    return Modified == other.Modified && FieldCount == other.FieldCount && Image == other.Image;
}

}  // namespace qm::table
