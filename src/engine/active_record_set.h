#pragma once

#include <cstdint>
#include <vector>

namespace qm::engine {

// The numbers of a table's active records, for moving through the table in
// record-number order: a bit per record number, with running counts per
// word so that a number's rank and the number at a rank take log time.
class TActiveRecordSet {
public:
    void Clear();
    // Numbers start at 1.
    void Insert(std::int32_t number);
    void Erase(std::int32_t number);
    bool Contains(std::int32_t number) const;
    std::int64_t Count() const { return count_; }
    // How many active numbers are at most `number`.
    std::int64_t RankOf(std::int32_t number) const;
    // The `rank`-th active number (1-based); 0 when there are fewer.
    std::int32_t NumberAt(std::int64_t rank) const;

private:
    void Reserve(std::size_t words);
    void AddToCounts(std::size_t word, int delta);
    // Active numbers in the words before `word`.
    std::int64_t CountBefore(std::size_t word) const;

    std::vector<std::uint64_t> words_;
    // A Fenwick tree over the words' bit counts, 1-based.
    std::vector<std::int64_t> counts_;
    std::int64_t count_ = 0;
};

}  // namespace qm::engine
