/*
 * Runs a long random mix of record inserts and removals against four indexes of one index file and
 * compares them with plain sorted maps. An added record goes into all four trees and their maps; a
 * removed one leaves three of them and changes its state in the fourth. At fixed intervals the
 * trees are checked for soundness, walked leaf by leaf and searched by key, and the results must
 * agree with the maps. One random generator drives both the operations and the probes, so changing
 * how often or how much is checked also changes the operations that follow.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "index_test_fixture.h"

namespace qm::engine::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Model = std::map<Bytes, std::int32_t>;

constexpr int kRecordOperations = 100'000;
constexpr int kCheckEvery = 2'500;
constexpr int kReloadEvery = 10'000;
constexpr int kCategories = 12;

// Secondary keys shaped like the document tables': string parts drawn from
// a few values, so many keys share everything but the auto-increment tail.
Bytes SecondaryKey(std::size_t length, int category, std::int32_t autoInc) {
    Bytes key(length, 0);
    const std::string text = "Category " + std::to_string(category);
    key[0] = 1;
    std::memcpy(&key[1], text.data(), text.size());
    if (length > 200) {
        key[52] = 1;
        std::memcpy(&key[53], text.data(), text.size());
        // Offset 60 is the "y" of the second text, so category 5 reads "Category 5" in the first
        // part and "Categorc 5" in the second.
        key[60] = static_cast<std::uint8_t>('a' + category % 3);
    }
    // The tail fills the last four bytes, at 104 or 406, and keeps keys of one category distinct;
    // the model maps hold a key only once.
    PutBigEndian(&key[length - 4], static_cast<std::uint32_t>(autoInc) ^ 0x80000000u);
    return key;
}

class RandomIndexTest : public IndexFileTest {
protected:
    static constexpr int kIndexes[] = {0, 1, 2, kRecordStateIndex};

    void SetUp() override {
        IndexFileTest::SetUp();
        // The order of these definitions gives the index numbers KeyOf switches on: 0 for the
        // primary, then 1 and 2. The lengths must equal those of the keys KeyOf builds.
        file_.DefinePrimaryIndex(MakeDescriptor(5, true));
        file_.AddSecondaryIndex(MakeDescriptor(108, false, "index"));
        file_.AddSecondaryIndex(MakeDescriptor(410, false, "wide"));
    }

    Bytes KeyOf(int index, int category, std::int32_t autoInc, std::uint8_t state = 0) {
        switch (index) {
            case 0:
                return IntegerKey(autoInc);
            case 1:
                return SecondaryKey(108, category, autoInc);
            case 2:
                return SecondaryKey(410, category, autoInc);
            default:
                return RecordStateKey(state, autoInc);
        }
    }

    void Insert(int index, const Bytes& key, std::int32_t record) {
        Tree(index).InsertKey(key.data(), record);
        models_[index].emplace(key, record);
    }

    void Delete(int index, const Bytes& key) {
        // DeleteKey wants the record along with the key, so the model is read before its entry is
        // erased. A key that was not inserted makes at() throw.
        Tree(index).DeleteKey(key.data(), models_[index].at(key));
        models_[index].erase(key);
    }

    void AddRecord(std::int32_t autoInc, int category) {
        for (const int index : kIndexes)
            Insert(index, KeyOf(index, category, autoInc), autoInc);
        live_.emplace(autoInc, category);
    }

    void RemoveRecord(std::int32_t autoInc) {
        const int category = live_.at(autoInc);
        for (const int index : {0, 1, 2})
            Delete(index, KeyOf(index, category, autoInc));
        // The record state index loses nothing here: the key moves from state 0 to state 1. It
        // therefore keeps one entry for each record ever added while the other three can drain.
        Delete(kRecordStateIndex, KeyOf(kRecordStateIndex, category, autoInc, 0));
        Insert(kRecordStateIndex, KeyOf(kRecordStateIndex, category, autoInc, 1), autoInc);
        live_.erase(autoInc);
    }

    // Leaf entries from the leftmost leaf along the next links.
    Model Leaves(int index) {
        Model found;
        TPageRef page = file_.LoadRoot(index);
        if (!page)
            return found;
        while (!page->IsLeaf())
            page = file_.LoadStoredPage(index, page->Reference(1));
        const std::size_t k = page->KeyLength();
        // The bound on pages ends the walk even if the next links form a loop.
        for (std::int32_t pages = 0; pages <= file_.PageCount(); ++pages) {
            for (int i = 1; i <= page->Count(); ++i) {
                found.emplace(Bytes(page->Key(i), page->Key(i) + k), page->Reference(i));
            }
            if (page->Next() == 0)
                break;
            page = file_.LoadStoredPage(index, page->Next());
        }
        return found;
    }

    void CompareWithModels(std::mt19937& random) {
        const TIndexCheckResult check = CheckIndexFile(file_);
        ASSERT_TRUE(check.Sound()) << Joined(check.Problems);
        for (const int index : kIndexes) {
            const Model& model = models_[index];
            ASSERT_EQ(check.KeyCounts[index], static_cast<std::int64_t>(model.size()));
            ASSERT_TRUE(Leaves(index) == model) << "index " << index;
            // An empty index must have given up its root. It also has no rank to draw, since
            // size() - 1 would wrap around.
            if (model.empty()) {
                EXPECT_EQ(file_.RootPage(index), 0);
                continue;
            }
            for (int probe = 0; probe < 10; ++probe) {
                const auto rank =
                    std::uniform_int_distribution<std::size_t>(0, model.size() - 1)(random);
                const auto entry = std::next(model.begin(), static_cast<std::ptrdiff_t>(rank));
                const TKeyPosition at = Tree(index).FindKey(entry->first.data(), TKeySearch::Exact);
                ASSERT_TRUE(at.Matched);
                // Ordinals count from one and ranks from zero: the lowest key has rank 0 and
                // ordinal 1.
                EXPECT_EQ(at.Ordinal, static_cast<std::int64_t>(rank) + 1);
                EXPECT_EQ(at.Leaf->Reference(at.Position), entry->second);
            }
        }
    }

    std::map<int, Model> models_;
    // Category of each record not yet removed, by auto-increment value; RemoveRecord rebuilds the
    // keys from it.
    std::map<std::int32_t, int> live_;
};

TEST_F(RandomIndexTest, MixedInsertsAndDeletesMatchAModel) {
    std::mt19937 random(20240611);
    std::int32_t nextAutoInc = 1;
    int phase = 0;
    for (int step = 1; step <= kRecordOperations; ++step) {
        // Phases 0 to 4 use insert shares of 0.7, 0.35, 0.7, 0.35 and 0.05. In 4,000 steps that
        // gains about 1,600 records, loses about 1,200, or loses up to 3,600, so the roughly 800
        // left after phase 3 are gone within phase 4.
        if (step % 4'000 == 0)
            ++phase;
        // Phases grow the tables, shrink them, and now and then drain them
        // completely so roots collapse and freed pages come back.
        const double insertShare = phase % 5 == 4 ? 0.05 : phase % 2 == 0 ? 0.7 : 0.35;
        // With no live record a removal has nothing to pick, so an insert is forced.
        const bool insert = live_.empty() || std::bernoulli_distribution(insertShare)(random);
        if (insert) {
            AddRecord(nextAutoInc++,
                      std::uniform_int_distribution<int>(0, kCategories - 1)(random));
        } else {
            const auto pick =
                std::uniform_int_distribution<std::size_t>(0, live_.size() - 1)(random);
            RemoveRecord(std::next(live_.begin(), static_cast<std::ptrdiff_t>(pick))->first);
        }
        // Each reload step is also a check step, and the reload comes first so that the comparison
        // works on pages read back from the file.
        if (step % kReloadEvery == 0) {
            file_.FlushPages();
            file_.DropPageCache();
        }
        if (step % kCheckEvery == 0) {
            CompareWithModels(random);
            // A failed ASSERT in CompareWithModels returns only from that method, so the test has
            // to stop itself.
            if (HasFatalFailure())
                return;
        }
    }
}

}  // namespace
}  // namespace qm::engine::testing
