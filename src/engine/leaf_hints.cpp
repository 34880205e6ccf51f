/*
 * Records leaf offsets in a table indexed by record number, growing it as higher numbers arrive.
 */
#include "engine/leaf_hints.h"

#include <algorithm>

namespace qm::engine {

void TLeafHints::NoteInserted(std::int32_t recordNumber, std::int32_t offset) {
    if (recordNumber <= 0)
        return;
    const auto at = static_cast<std::size_t>(recordNumber);
    // Doubling spares rising numbers a resize on each insert: at size 8, number 8 makes 16 slots,
    // the new ones 0 for no hint.
    if (at >= leaves_.size())
        leaves_.resize(std::max(at + 1, leaves_.size() * 2), 0);
    leaves_[at] = offset;
}

}  // namespace qm::engine
