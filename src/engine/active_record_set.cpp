/*
 * Keeps record numbers as bits in 64-bit words, with a Fenwick tree over the number of set bits in
 * each word. Inserting and erasing change the bit, the tree and the total together, and the rank
 * functions rely on all three agreeing. Number n is bit n - 1, so 1 to 64 share the first word and
 * 65 is the lowest bit of the second.
 */
#include "engine/active_record_set.h"

#include <bit>

namespace qm::engine {
namespace {

constexpr int kWordBits = 64;

std::size_t WordOf(std::int32_t number) {
    return static_cast<std::size_t>(number - 1) / kWordBits;
}

std::uint64_t BitOf(std::int32_t number) {
    return std::uint64_t{1} << (static_cast<unsigned>(number - 1) % kWordBits);
}

}  // namespace

void TActiveRecordSet::Clear() {
    words_.clear();
    counts_.clear();
    count_ = 0;
}

// Grows from 16 words by doubling, so number 1025, which needs a 17th word, brings 32. New nodes
// cover old words too, so the tree is rebuilt rather than extended. One pass is enough, because a
// node's sum is complete before it is added to its parent.
void TActiveRecordSet::Reserve(std::size_t words) {
    if (words <= words_.size())
        return;
    std::size_t size = words_.empty() ? 16 : words_.size();
    while (size < words)
        size *= 2;
    words_.resize(size, 0);
    counts_.assign(size + 1, 0);
    for (std::size_t i = 1; i <= size; ++i) {
        counts_[i] += std::popcount(words_[i - 1]);
        // i & (~i + 1) is the lowest set bit of i: for 6 it is 2, which makes 8 the parent.
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= size)
            counts_[parent] += counts_[i];
    }
}

void TActiveRecordSet::AddToCounts(std::size_t word, int delta) {
    for (std::size_t i = word + 1; i < counts_.size(); i += i & (~i + 1))
        counts_[i] += delta;
}

// Sums disjoint blocks by stripping the lowest bit: for 6 it adds counts_[6], covering the fifth
// and sixth words, and counts_[4], covering the first four.
std::int64_t TActiveRecordSet::CountBefore(std::size_t word) const {
    std::int64_t sum = 0;
    for (std::size_t i = word; i > 0; i -= i & (~i + 1))
        sum += counts_[i];
    return sum;
}

void TActiveRecordSet::Insert(std::int32_t number) {
    if (number < 1)
        return;
    Reserve(WordOf(number) + 1);
    // Taken only after Reserve, which may move the words. A number already present returns below
    // before the counts change, so duplicates are not counted twice.
    std::uint64_t& word = words_[WordOf(number)];
    if ((word & BitOf(number)) != 0)
        return;
    word |= BitOf(number);
    AddToCounts(WordOf(number), 1);
    ++count_;
}

void TActiveRecordSet::Erase(std::int32_t number) {
    if (!Contains(number))
        return;
    words_[WordOf(number)] &= ~BitOf(number);
    AddToCounts(WordOf(number), -1);
    --count_;
}

bool TActiveRecordSet::Contains(std::int32_t number) const {
    return number >= 1 && WordOf(number) < words_.size() &&
           (words_[WordOf(number)] & BitOf(number)) != 0;
}

std::int64_t TActiveRecordSet::RankOf(std::int32_t number) const {
    if (number < 1)
        return 0;
    const std::size_t word = WordOf(number);
    if (word >= words_.size())
        return count_;
    const unsigned bit = static_cast<unsigned>(number - 1) % kWordBits;
    // Bit 63 needs its own case because shifting a 64-bit value by 64 is undefined. Bit 2 gives
    // the mask 0b111.
    const std::uint64_t upTo =
        bit == kWordBits - 1 ? ~std::uint64_t{0} : (std::uint64_t{1} << (bit + 1)) - 1;
    return CountBefore(word) + std::popcount(words_[word] & upTo);
}

std::int32_t TActiveRecordSet::NumberAt(std::int64_t rank) const {
    if (rank < 1 || rank > count_)
        return 0;
    // Descend the Fenwick tree to the word that holds the rank-th bit.
    std::size_t position = 0;
    std::int64_t remaining = rank;
    std::size_t step = std::bit_floor(words_.size());
    // Steps forward only over blocks holding fewer than the remaining rank, so position ends as
    // the number of whole words to skip. If the first three words hold 3, 0 and 2 numbers, rank 4
    // skips two words and leaves 1 to find in the third.
    for (; step > 0; step /= 2) {
        const std::size_t next = position + step;
        if (next < counts_.size() && counts_[next] < remaining) {
            position = next;
            remaining -= counts_[next];
        }
    }
    std::uint64_t word = words_[position];
    // Each round clears the lowest set bit, so after remaining - 1 rounds the lowest one left is
    // the number sought.
    for (std::int64_t skip = 1; skip < remaining; ++skip)
        word &= word - 1;
    return static_cast<std::int32_t>(position * kWordBits +
                                     static_cast<std::size_t>(std::countr_zero(word)) + 1);
}

}  // namespace qm::engine
