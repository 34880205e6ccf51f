/*
 * Checks the set of active record numbers, which turns a number into its rank and a rank back into
 * a number, against an ordered standard set. Ranks start at 1, and 0 answers a question that has
 * no result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

#include "engine/active_record_set.h"

namespace qm::engine {
namespace {

TEST(ActiveRecordSet, EmptySetHasNoRanks) {
    TActiveRecordSet set;
    EXPECT_EQ(set.Count(), 0);
    EXPECT_EQ(set.RankOf(10), 0);
    EXPECT_EQ(set.NumberAt(1), 0);
    EXPECT_FALSE(set.Contains(1));
    set.Insert(0);
    set.Insert(-5);
    EXPECT_EQ(set.Count(), 0) << "record numbers start at 1";
}

// The fixed seed repeats the same steps on each run. About a third of them erase, often a number
// that is absent, and inserts also hit numbers already present; neither may disturb the count.
TEST(ActiveRecordSet, AgreesWithAnOrderedSetAcrossWordsAndGrowth) {
    TActiveRecordSet set;
    std::set<std::int32_t> model;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> number(1, 5000);
    for (int step = 0; step < 6000; ++step) {
        const std::int32_t n = number(random);
        if (random() % 3 == 0) {
            set.Erase(n);
            model.erase(n);
        } else {
            set.Insert(n);
            model.insert(n);
        }
        ASSERT_EQ(set.Count(), static_cast<std::int64_t>(model.size()));
        const std::int32_t probe = number(random);
        ASSERT_EQ(set.Contains(probe), model.count(probe) == 1);
        // The rank of an absent number is the count of members below it: with 3 and 9 in the set,
        // 5 has rank 1.
        ASSERT_EQ(set.RankOf(probe), static_cast<std::int64_t>(
                                         std::distance(model.begin(), model.upper_bound(probe))));
    }
    std::int64_t rank = 0;
    for (std::int32_t n : model)
        ASSERT_EQ(set.NumberAt(++rank), n);
    EXPECT_EQ(set.NumberAt(rank + 1), 0);
    EXPECT_EQ(set.NumberAt(0), 0);
}

TEST(ActiveRecordSet, ClearForgetsEverything) {
    TActiveRecordSet set;
    set.Insert(64);
    set.Insert(65);
    set.Clear();
    EXPECT_EQ(set.Count(), 0);
    EXPECT_FALSE(set.Contains(64));
    // A stale count left by clearing would give 3 a wrong rank.
    set.Insert(3);
    EXPECT_EQ(set.NumberAt(1), 3);
}

}  // namespace
}  // namespace qm::engine
