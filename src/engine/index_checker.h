#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/index_file.h"

namespace qm::engine {

struct TIndexCheckResult {
    // One line per fault found; empty when the file is sound.
    std::vector<std::string> Problems;
    // Keys found in each index's leaves.
    std::array<std::int64_t, kDescriptorSlots> KeyCounts{};

    bool Sound() const { return Problems.empty(); }
};

// Walks every index in use (the primary, the secondary indexes and the
// record-state index) and checks: page types by level, every leaf on one
// level, fill limits, keys strictly rising within and across pages (no key
// twice), branch keys equal to their child's first key, subtree counts,
// sibling links on every level, and free-page chains that stay in the file,
// do not loop and share no page with a tree or another chain. Pages are read through the file's
// cache, so changed pages may be written out on the way.
TIndexCheckResult CheckIndexFile(TIndexFile& file);

}  // namespace qm::engine
