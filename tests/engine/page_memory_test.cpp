#include "engine/page_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qm::engine {
namespace {

// Blocks of the sizes pages take come out of chunks, each one apart from
// every other and kept as written; one given back goes to the next block of
// its size; large blocks come from the heap; and releasing gives every
// chunk back.
TEST(PageMemory, HandsOutSeparateBlocksAndReusesWhatComesBack) {
    TPageMemory memory;
    EXPECT_EQ(memory.ChunkBytes(), 0u);
    memory.deallocate(memory.allocate(40, alignof(std::int32_t)), 40, alignof(std::int32_t));
    EXPECT_EQ(memory.ChunkBytes(), TPageMemory::kFirstChunk) << "a small index takes little";
    struct Block {
        std::uint8_t* bytes;
        std::size_t size;
    };
    std::vector<Block> blocks;
    for (int i = 0; i < 3000; ++i) {
        const std::size_t size = i % 3 == 0 ? 4100 : 40;
        auto* bytes = static_cast<std::uint8_t*>(memory.allocate(size, alignof(std::int32_t)));
        std::memset(bytes, i % 251, size);
        blocks.push_back({bytes, size});
    }
    EXPECT_GT(memory.ChunkBytes(), TPageMemory::kLargestChunk) << "large chunks by now";
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& block = blocks[i];
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block.bytes) % alignof(std::max_align_t), 0u);
        ASSERT_EQ(block.bytes[0], i % 251) << "block " << i << " overwritten";
        ASSERT_EQ(block.bytes[block.size - 1], i % 251) << "block " << i << " overwritten";
    }

    const std::size_t chunks = memory.ChunkBytes();
    memory.deallocate(blocks[3].bytes, 4100, alignof(std::int32_t));
    memory.deallocate(blocks[4].bytes, 40, alignof(std::int32_t));
    EXPECT_EQ(memory.allocate(4100, alignof(std::int32_t)), blocks[3].bytes);
    EXPECT_EQ(memory.allocate(40, alignof(std::int32_t)), blocks[4].bytes);

    void* large = memory.allocate(TPageMemory::kLargestBlock + 1, alignof(std::int32_t));
    EXPECT_EQ(memory.ChunkBytes(), chunks) << "a large block comes from the heap";
    memory.deallocate(large, TPageMemory::kLargestBlock + 1, alignof(std::int32_t));

    memory.Release();
    EXPECT_EQ(memory.ChunkBytes(), 0u);
    auto* again = static_cast<std::uint8_t*>(memory.allocate(40, alignof(std::int32_t)));
    again[39] = 1;
    EXPECT_EQ(memory.ChunkBytes(), TPageMemory::kFirstChunk) << "starting small again";
}

}  // namespace
}  // namespace qm::engine
