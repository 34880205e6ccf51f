/*
 * Tests the checker that compares a blob file with the values its records claim to have. Small
 * cases store values, list them with Keep, damage a link or header and look for the problem
 * expected at a given offset. The random test makes many mixed changes while keeping its own model
 * of the values, then asks that the checker finds no problem and that the values read back
 * unchanged. A live value has to be listed before a check, or its blocks count as unreached.
 */
#include "engine/blob_checker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "blob_test_support.h"
#include "engine/blob_chain.h"

namespace qm::engine {
namespace {

using testing::BlobFileFixture;
using testing::CodeOf;
using testing::Pattern;

class BlobCheckerTest : public BlobFileFixture {
protected:
    std::vector<TBlobProblem> Check() { return CheckBlobFile(blob_, refs_); }

    void Keep(std::int32_t record, std::int32_t first, std::int32_t stamp) {
        refs_.push_back({record, first, stamp});
    }

    // Looks for one problem among possibly several, since a single damaged link can also cut off
    // the blocks behind it.
    static bool Has(const std::vector<TBlobProblem>& problems, TBlobProblemKind kind,
                    std::int32_t offset) {
        for (const TBlobProblem& p : problems)
            if (p.Kind == kind && p.Offset == offset)
                return true;
        return false;
    }

    std::vector<TBlobValueRef> refs_;
};

TEST_F(BlobCheckerTest, ASoundFileHasNoProblems) {
    Keep(1, Store(Pattern(1000), 1), 1);
    // This value is freed and never listed; its two blocks are accounted for by the free chain
    // instead.
    const std::int32_t freed = Store(Pattern(700), 2);
    Keep(3, Store(Pattern(5), 3), 3);
    TBlobBuffer buffer(blob_, nullptr, kField, 2, freed, 2);
    buffer.FreeBlob();
    EXPECT_TRUE(Check().empty());
}

TEST_F(BlobCheckerTest, FindsABlockThatIsNeitherFreeNorUsed) {
    Keep(1, Store(Pattern(10), 1), 1);
    // Allocated but given to no value, so neither a listed chain nor the free chain leads to it.
    blob_.AllocateBlock();
    const auto problems = Check();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].Kind, TBlobProblemKind::UnreachedBlock);
    EXPECT_EQ(problems[0].Offset, Block(1));
}

TEST_F(BlobCheckerTest, FindsAValueBlockThatIsAlsoFree) {
    const std::int32_t first = Store(Pattern(1000), 1);
    Keep(1, first, 1);
    // Frees the middle block of a three-block value that is still listed. This replaces its next
    // link as well, so the value is cut short and other problems may appear beside the shared
    // block.
    blob_.FreeBlock(*blob_.FetchBlock(nullptr, Block(1), 1, false));
    const auto problems = Check();
    EXPECT_TRUE(Has(problems, TBlobProblemKind::SharedBlock, Block(1)));
}

TEST_F(BlobCheckerTest, FindsTwoValuesSharingATail) {
    const std::int32_t first = Store(Pattern(1000), 1);
    // Both values have stamp 1, so the stamps cannot tell whose block is whose. The second one's
    // first block is then linked to block 1, the middle of the first.
    const std::int32_t second = Store(Pattern(1000), 1);
    Keep(1, first, 1);
    Keep(2, second, 1);
    Damage(second, [&](BlockHeader& h) { h.Next = static_cast<std::uint32_t>(Block(1)); });
    EXPECT_TRUE(Has(Check(), TBlobProblemKind::SharedBlock, Block(1)));
}

TEST_F(BlobCheckerTest, FindsAFreeChainThatLoopsOrLeavesTheFile) {
    TBlobBuffer buffer(blob_, nullptr, kField, 1, Store(Pattern(1000), 1), 1);
    buffer.FreeBlob();
    // Freeing left the chain 2, 1, 0, so block 0 ends it. Linking that to block 2 closes a loop,
    // reported at the block met twice.
    Damage(Block(0), [&](BlockHeader& h) { h.Next = static_cast<std::uint32_t>(Block(2)); });
    auto problems = Check();
    EXPECT_TRUE(Has(problems, TBlobProblemKind::FreeChain, Block(2))) << "the loop is met again";
    // A link out of the file is reported at the offset it names, not at the block holding it.
    Damage(Block(0), [&](BlockHeader& h) { h.Next = 99999; });
    problems = Check();
    EXPECT_TRUE(Has(problems, TBlobProblemKind::FreeChain, 99999));
}

// A chain that comes back to one of its own blocks loops; one that reaches
// a block of another value, even of the same record, shares it.
TEST_F(BlobCheckerTest, TellsAChainThatLoopsFromChainsThatShare) {
    const std::int32_t first = Store(Pattern(1000), 1);
    Keep(1, first, 1);
    Damage(Block(2), [&](BlockHeader& h) { h.Next = static_cast<std::uint32_t>(first); });
    auto problems = Check();
    EXPECT_TRUE(Has(problems, TBlobProblemKind::Chain, first));
    EXPECT_FALSE(Has(problems, TBlobProblemKind::SharedBlock, first));

    // Undoes the loop, so that the second half sees only the sharing.
    Damage(Block(2), [&](BlockHeader& h) { h.Next = 0; });
    refs_.clear();
    const std::int32_t other = Store(Pattern(10), 1);
    Keep(1, first, 1);
    // Uses record 1 again, so telling the values apart cannot rest on the record number.
    Keep(1, other, 1);
    Damage(other, [&](BlockHeader& h) { h.Next = static_cast<std::uint32_t>(Block(1)); });
    problems = Check();
    EXPECT_TRUE(Has(problems, TBlobProblemKind::SharedBlock, Block(1)));
    EXPECT_FALSE(Has(problems, TBlobProblemKind::Chain, Block(1)));
}

TEST_F(BlobCheckerTest, FindsBrokenLinksAndLayout) {
    Keep(1, Store(Pattern(1000), 1), 1);
    // Block 2 follows block 1, so its back link should name block 1.
    Damage(Block(2), [&](BlockHeader& h) { h.Previous = static_cast<std::uint32_t>(Block(0)); });
    EXPECT_TRUE(Has(Check(), TBlobProblemKind::BlockLayout, Block(2)));
    Damage(Block(1), [&](BlockHeader& h) { h.Next = 513; });
    EXPECT_TRUE(Has(Check(), TBlobProblemKind::Chain, 513));
    // Blocks 0 and 1 hold 988 of the 1000 bytes, and the shortfall is reported at the last block
    // reached.
    Damage(Block(1), [&](BlockHeader& h) { h.Next = 0; });
    EXPECT_TRUE(Has(Check(), TBlobProblemKind::BlockLayout, Block(1))) << "ends short";
}

TEST_F(BlobCheckerTest, FindsABlockOfAnotherValueAndAMissingBlock) {
    // Stored with stamp 1 but listed with stamp 2, so the chain looks like another value's.
    Keep(1, Store(Pattern(10), 1), 2);
    EXPECT_TRUE(Has(Check(), TBlobProblemKind::Chain, Block(0)));

    refs_.clear();
    Keep(1, Store(Pattern(10), 1), 1);
    BlobFileHeader header = blob_.Header();
    // Claims an end of 512 + 5 * 512 = 3072, although only two blocks have been stored. Block 4 is
    // the last one claimed.
    header.EndOffset = Block(5);
    std::uint8_t image[BlobFileHeader::kSize];
    header.EncodeTo(image);
    // The stored values go to the file before the cache is dropped. The altered header is written
    // directly and read back, so that the checker works with the false end.
    Flush();
    blob_.WriteAt(0, image, BlobFileHeader::kSize);
    blob_.ReadBlobHeader();
    blob_.DropBlockCache();
    const auto problems = Check();
    EXPECT_TRUE(Has(problems, TBlobProblemKind::UnreachedBlock, Block(4)));
}

// Random stores, rewrites, edits and frees against a model of the values,
// with the file flushed, dropped, trimmed and reopened along the way. The
// checker and a full read-back run every so often. An exclusive table keeps
// its changes cached, so its runs may reach past the end of the file; a
// shared one flushes after every post.
struct RandomCase {
    std::int32_t blockSize;
    bool exclusive;
};

class BlobRandomTest : public BlobFileFixture, public ::testing::WithParamInterface<RandomCase> {
protected:
    // What the model expects of one record: where its chain starts, its stamp and its bytes. An
    // emptied value stays here with first at 0.
    struct Slot {
        std::int32_t first = 0;
        std::int32_t stamp = 0;
        std::vector<std::uint8_t> value;
    };

    // One draw in four gives 0 to 3 bytes, one in four up to 599, and half up to 4999. This mixes
    // empty values, short chains and chains of up to 109 blocks of 64 bytes.
    std::int64_t RandomLength() {
        switch (random_() % 4) {
            case 0:
                return static_cast<std::int64_t>(random_() % 4);
            case 1:
                return static_cast<std::int64_t>(random_() % 600);
            default:
                return static_cast<std::int64_t>(random_() % 5000);
        }
    }

    std::vector<std::uint8_t> RandomBytes(std::int64_t length) {
        return Pattern(static_cast<std::size_t>(length), static_cast<std::uint8_t>(random_()));
    }

    // Stores the buffer, then copies its new first block, stamp and bytes into the model; a new
    // record gets its slot here. The stamp may stay as it was, since an emptied value takes none.
    void Post(std::int32_t record, TBlobBuffer& buffer) {
        TBlobBuffer* buffers[] = {&buffer};
        PostBlobBuffers(blob_, buffers, [this] { return ++stampCounter_; });
        if (!GetParam().exclusive)
            Flush();
        slots_[record].first = buffer.FirstBlock();
        slots_[record].stamp = buffer.Stamp();
        slots_[record].value.assign(buffer.Bytes().begin(), buffer.Bytes().end());
    }

    void Edit(std::int32_t record) {
        Slot& slot = slots_[record];
        TBlobBuffer buffer(blob_, nullptr, kField, record, slot.first, slot.stamp);
        buffer.ReadBlob();
        // Compares before changing, so damage done by an earlier step is noticed at the next edit
        // of the record.
        ASSERT_EQ(std::vector<std::uint8_t>(buffer.Bytes().begin(), buffer.Bytes().end()),
                  slot.value);
        if (random_() % 2 == 0) {
            buffer.ResizeBlob(RandomLength());
        } else {
            // The position can be up to 9 past the end, which leaves a gap to be filled; adding 10
            // also keeps the divisor above zero for an empty value.
            const auto position = static_cast<std::int64_t>(random_() % (slot.value.size() + 10));
            buffer.CopyIn(position, RandomBytes(RandomLength() / 4));
        }
        Post(record, buffer);
    }

    void Delete(std::int32_t record) {
        TChainFreeOptions options;
        options.TolerateStamps = true;
        // The slot must come back as 0, also for an emptied value, whose first block is 0 already.
        EXPECT_EQ(FreeBlobChain(blob_, slots_[record].first, slots_[record].stamp, record, options),
                  0);
        slots_.erase(record);
    }

    // Changes what is cached without changing the values. Each case flushes first, because an
    // exclusive table's changes may exist only in the cache.
    void Shake() {
        switch (random_() % 4) {
            case 0:
                Flush();
                break;
            case 1:
                Flush();
                blob_.DropBlockCache();
                break;
            case 2:
                Flush();
                blob_.TrimBlockCache();
                break;
            default:
                Flush();
                blob_.CloseBlobFile();
                blob_.OpenBlobFile();
        }
    }

    void CheckAll() {
        std::vector<TBlobValueRef> refs;
        for (const auto& [record, slot] : slots_)
            refs.push_back({record, slot.first, slot.stamp});
        const auto problems = CheckBlobFile(blob_, refs);
        // The message is built only when the assertion fails, so problems[0] is not touched while
        // the list is empty.
        ASSERT_TRUE(problems.empty()) << "first problem at block " << problems[0].Offset;
        for (const auto& [record, slot] : slots_)
            ASSERT_EQ(Load(slot.first, slot.stamp), slot.value);
    }

    // A fixed seed repeats the same steps on each run, so a failure can be reproduced.
    std::mt19937 random_{20261215};
    std::map<std::int32_t, Slot> slots_;
    std::int32_t stampCounter_ = 0;
};

TEST_P(BlobRandomTest, ChainsStayWellFormedUnderMixedChanges) {
    Create(GetParam().blockSize);
    table_.ShortReads = GetParam().exclusive;
    std::int32_t nextRecord = 1;
    for (int step = 1; step <= 1500; ++step) {
        const auto choice = random_() % 10;
        // Of ten choices, 0 to 2 add a value, 3 to 7 edit one and 8 or 9 delete one. With no slots
        // left a value is added in any case, since the pick below divides by their number.
        if (choice < 3 || slots_.empty()) {
            const std::int32_t record = nextRecord++;
            TBlobBuffer buffer(blob_, nullptr, kField, record, 0, 0);
            buffer.CopyIn(0, RandomBytes(RandomLength()));
            Post(record, buffer);
        } else {
            auto it = slots_.begin();
            std::advance(it, static_cast<long>(random_() % slots_.size()));
            if (choice < 8) {
                // An assertion inside Edit leaves only Edit; this wrapper ends the test too.
                ASSERT_NO_FATAL_FAILURE(Edit(it->first));
            } else {
                // The record number is passed by value, which matters because Delete erases the
                // map entry it came from.
                Delete(it->first);
            }
        }
        // 37 and 150 share no multiple up to 1500, so a check never comes right after a shake in
        // the same step.
        if (step % 37 == 0)
            Shake();
        if (step % 150 == 0) {
            ASSERT_NO_FATAL_FAILURE(CheckAll());
        }
    }
    Flush();
    blob_.CloseBlobFile();
    blob_.OpenBlobFile();
    // CodeOf gives 0 when nothing was raised.
    EXPECT_EQ(CodeOf([&] { blob_.VerifyBlobFile(); }), 0);
    ASSERT_NO_FATAL_FAILURE(CheckAll());
}

INSTANTIATE_TEST_SUITE_P(Tables, BlobRandomTest,
                         ::testing::Values(RandomCase{64, true}, RandomCase{512, true},
                                           RandomCase{64, false}, RandomCase{512, false}),
                         [](const ::testing::TestParamInfo<RandomCase>& info) {
                             // Gives names such as Block64Exclusive, so a failure shows its block
                             // size and mode.
                             return "Block" + std::to_string(info.param.blockSize) +
                                    (info.param.exclusive ? "Exclusive" : "Shared");
                         });

}  // namespace
}  // namespace qm::engine
