/*
 * Keeps a tally for each proposed start and works the answers out from the tallies on request, so
 * an answer can change until the last vote is in.
 */
#include "recovery/alignment_votes.h"

#include <algorithm>
#include <tuple>

namespace qm::recovery {

void AlignmentVotes::Add(std::int64_t start, std::int64_t at) {
    const auto [it, added] = tallies_.try_emplace(start, Tally{0, at});
    ++it->second.votes;
    it->second.earliest = std::min(it->second.earliest, at);
    most_ = std::max(most_, it->second.votes);
}

bool AlignmentVotes::Counts(std::int64_t start) const {
    // When the best start has 5 votes, another needs 2 to count; when the best has 1, a single
    // vote is enough.
    return VotesFor(start) >= std::min<std::int64_t>(most_, 2);
}

std::optional<std::int64_t> AlignmentVotes::InPlace() const {
    std::optional<std::int64_t> in_place;
    std::int64_t earliest = 0;
    for (const auto& [start, tally] : tallies_) {
        if (!Counts(start)) {
            continue;
        }
        // Equal offsets go to the lower start, so the map's unspecified order cannot sway the
        // result.
        if (!in_place || std::tie(tally.earliest, start) < std::tie(earliest, *in_place)) {
            in_place = start;
            earliest = tally.earliest;
        }
    }
    return in_place;
}

std::int64_t AlignmentVotes::VotesFor(std::int64_t start) const {
    const auto it = tallies_.find(start);
    return it == tallies_.end() ? 0 : it->second.votes;
}

}  // namespace qm::recovery
