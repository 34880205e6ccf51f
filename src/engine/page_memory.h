#pragma once

#include <cstddef>
#include <memory_resource>
#include <utility>
#include <vector>

namespace qm::engine {

// Where the decoded pages of one index file keep their entries. A large
// index holds tens of thousands of pages, and each edit that splits one
// needs new memory; taken from the heap it comes a 4 KB page at a time, each
// a fault of its own, which under a virtual machine costs more than the
// split. Here it comes in chunks that double from a small first one, on
// large pages where the system has them once they are large enough, so
// that the index of a small table stays small; what a page gives back is
// kept for the next page of that size. Not for use by more than one thread
// at a time, like the cache it serves.
class TPageMemory final : public std::pmr::memory_resource {
public:
    TPageMemory() = default;
    TPageMemory(const TPageMemory&) = delete;
    TPageMemory& operator=(const TPageMemory&) = delete;
    ~TPageMemory() override { Release(); }

    // Gives every chunk back to the system. Nothing handed out may be in use.
    void Release();

    // Bytes taken from the system, for tests.
    std::size_t ChunkBytes() const { return chunkBytes_; }

    static constexpr std::size_t kFirstChunk = std::size_t{128} << 10;
    static constexpr std::size_t kLargestChunk = std::size_t{2} << 20;
    // Blocks above this size come from the heap: only the pages of
    // compressed leaves of long keys grow so large.
    static constexpr std::size_t kLargestBlock = std::size_t{64} << 10;

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    static std::size_t BlockSize(std::size_t bytes);
    void*& FreeList(std::size_t size);
    void AddChunk();

    struct TChunk {
        void* Bytes;
        std::size_t Size;
    };
    std::vector<TChunk> chunks_;
    std::size_t chunkBytes_ = 0;
    // The unused rest of the newest chunk.
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
    // Blocks given back, by size; a free block holds the next one's address.
    std::vector<std::pair<std::size_t, void*>> free_;
};

}  // namespace qm::engine
