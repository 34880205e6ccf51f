#include "engine/change_journal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qm::engine {
namespace {

using TJournal = TChangeJournal<int>;

// Keys of the kinds the files use: record numbers, block offsets and page
// keys (an index number above a page offset), many of them alike in their
// low bits.
std::vector<std::int64_t> SampleKeys(std::size_t count) {
    std::vector<std::int64_t> keys;
    for (std::size_t i = 0; i < count; ++i) {
        const auto n = static_cast<std::int64_t>(i);
        switch (i % 3) {
            case 0:
                keys.push_back(n + 1);
                break;
            case 1:
                keys.push_back(100000000 + n * 512);
                break;
            default:
                keys.push_back(((1 + n % 5) << 32) | (4096 + n * 4096));
                break;
        }
    }
    return keys;
}

// However many objects a change takes, each is entered once, every one is
// held until the change ends, entries stay where they were handed out, and
// the next change starts with none.
TEST(ChangeJournal, EntersEachObjectOnceAndForgetsThemAtTheEnd) {
    for (const std::size_t count :
         {std::size_t{1}, std::size_t{31}, std::size_t{33}, std::size_t{200}, std::size_t{5000}}) {
        TJournal journal;
        journal.Open(nullptr);
        const std::vector<std::int64_t> keys = SampleKeys(count);
        std::vector<TJournal::TEntry*> entries;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            TJournal::TEntry* entry = journal.Enter(keys[i], i % 2 == 0);
            ASSERT_NE(entry, nullptr) << count << " key " << keys[i];
            entry->Before = static_cast<int>(i);
            entries.push_back(entry);
            ASSERT_EQ(journal.Enter(keys[i], true), nullptr) << "entered twice: " << keys[i];
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ASSERT_TRUE(journal.Holds(keys[i])) << count << " key " << keys[i];
            ASSERT_EQ(entries[i]->Key, keys[i]);
            ASSERT_EQ(entries[i]->Before, static_cast<int>(i)) << "an entry moved";
        }
        EXPECT_FALSE(journal.Holds(keys.back() + 4096 * 7919));

        std::vector<std::int64_t> undone;
        journal.UndoEach([&](const TJournal::TEntry& e) { undone.push_back(e.Key); });
        EXPECT_EQ(undone, std::vector<std::int64_t>(keys.rbegin(), keys.rend()));
        std::size_t kept = 0;
        journal.EachEntry([&](const TJournal::TEntry& e) { kept += e.Kept ? 1 : 0; });
        EXPECT_EQ(kept, (count + 1) / 2);

        journal.Close();
        EXPECT_FALSE(journal.Holds(keys.front()));
        EXPECT_EQ(journal.Enter(keys.front(), false), nullptr) << "entered while closed";
        journal.Open(nullptr);
        for (const std::int64_t key : keys)
            ASSERT_FALSE(journal.Holds(key)) << "left over from the last change: " << key;
        EXPECT_NE(journal.Enter(keys.back(), false), nullptr);
        std::size_t entered = 0;
        journal.EachEntry([&](const TJournal::TEntry&) { ++entered; });
        EXPECT_EQ(entered, 1u);
    }
}

}  // namespace
}  // namespace qm::engine
