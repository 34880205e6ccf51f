#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace qm::recovery {

// Where a run of equal-sized items (a table's record slots, a blob file's
// blocks) could start, each place voted for by the items found that would
// lie in it there.
//
// Damage in compressed data can leave what follows it decoded whole but
// shifted, so one run may show up at two places: in place before the
// damage and shifted after it, the shifted part often the larger. The
// payload is decoded in order, so the run lies in place where its items
// begin first. A place counts only when more than one item votes for it,
// or none has more votes, so that stray matches (another table's slots
// read with this one's layout, say) neither claim the run nor add to it.
class AlignmentVotes {
public:
    // An item found at payload offset `at` would put the run's start at
    // `start`.
    void Add(std::int64_t start, std::int64_t at);

    bool Counts(std::int64_t start) const;
    std::optional<std::int64_t> InPlace() const;
    std::int64_t VotesFor(std::int64_t start) const;

private:
    struct Tally {
        std::int64_t votes = 0;
        std::int64_t earliest = 0;
    };
    std::unordered_map<std::int64_t, Tally> tallies_;
    std::int64_t most_ = 0;
};

}  // namespace qm::recovery
