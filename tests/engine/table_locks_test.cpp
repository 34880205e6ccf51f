#include <gtest/gtest.h>

#include "engine/table_locks.h"

namespace qm::engine::testing {
namespace {

using TNumbers = std::vector<std::int32_t>;

// Members lists exactly what is set, however the set came about: setting
// twice counts once, resetting what is not set changes nothing, numbers
// far past the first size are kept, and ResetAll forgets everything.
TEST(RecordBitSet, MembersAreExactlyTheNumbersSet) {
    TRecordBitSet set;
    EXPECT_EQ(set.Members(), TNumbers{});

    set.Set(5);
    set.Set(5);
    set.Set(1);
    set.Set(100'000);
    set.Set(0);
    set.Set(-3);
    set.Reset(7);
    set.Reset(200'000);
    EXPECT_EQ(set.Members(), (TNumbers{1, 5, 100'000}));

    set.Reset(5);
    set.Reset(5);
    EXPECT_EQ(set.Members(), (TNumbers{1, 100'000}));
    EXPECT_FALSE(set.Test(5));
    EXPECT_TRUE(set.Test(100'000));

    set.ResetAll();
    EXPECT_EQ(set.Members(), TNumbers{});
    set.Set(8193);
    EXPECT_EQ(set.Members(), TNumbers{8193});
}

}  // namespace
}  // namespace qm::engine::testing
