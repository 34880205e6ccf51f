#include "engine/page_memory.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <new>

#include "engine/aligned_mapping.h"

#if defined(__SANITIZE_ADDRESS__)
#define QM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_ASAN 1
#endif
#endif

namespace qm::engine {
namespace {

constexpr std::size_t kGrain = alignof(std::max_align_t);
// Under the address sanitizer every block is followed by a poisoned gap, and
// free blocks and the unused rest of a chunk are poisoned too, so that a page
// reading past its entries or keeping entries it gave back is caught as it
// would be on the heap.
#ifdef QM_ASAN
constexpr std::size_t kRedZone = kGrain;
#else
constexpr std::size_t kRedZone = 0;
#endif

}  // namespace

static_assert(TPageMemory::kLargestChunk % kMappingAlignment == 0);
// A chunk always has room for the largest block, its rounding and red zone.
static_assert(TPageMemory::kFirstChunk >= 2 * TPageMemory::kLargestBlock);

std::size_t TPageMemory::BlockSize(std::size_t bytes) {
    return (std::max(bytes, std::size_t{1}) + kGrain - 1) / kGrain * kGrain + kRedZone;
}

void*& TPageMemory::FreeList(std::size_t size) {
    // Pages of one index take blocks of a few sizes, so a list of them is
    // searched faster than anything hashed.
    for (auto& [listed, head] : free_) {
        if (listed == size)
            return head;
    }
    free_.emplace_back(size, nullptr);
    return free_.back().second;
}

void TPageMemory::AddChunk() {
    const std::size_t size = std::clamp(chunkBytes_, kFirstChunk, kLargestChunk);
    // The chunk list grows first, so that a failing allocation leaks nothing.
    chunks_.reserve(chunks_.size() + 1);
    void* chunk = size == kLargestChunk ? MapAligned(size, true) : ::operator new(size);
    chunks_.push_back({chunk, size});
    chunkBytes_ += size;
    next_ = static_cast<std::byte*>(chunk);
    left_ = size;
    ASAN_POISON_MEMORY_REGION(chunk, size);
}

void* TPageMemory::do_allocate(std::size_t bytes, std::size_t alignment) {
    if (bytes > kLargestBlock || alignment > kGrain)
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    const std::size_t size = BlockSize(bytes);
    void*& head = FreeList(size);
    void* block = head;
    if (block != nullptr) {
        ASAN_UNPOISON_MEMORY_REGION(block, sizeof(void*));
        head = *static_cast<void**>(block);
    } else {
        if (left_ < size)
            AddChunk();
        block = next_;
        next_ += size;
        left_ -= size;
    }
    ASAN_UNPOISON_MEMORY_REGION(block, size - kRedZone);
    return block;
}

void TPageMemory::do_deallocate(void* block, std::size_t bytes, std::size_t alignment) {
    if (bytes > kLargestBlock || alignment > kGrain) {
        std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
        return;
    }
    const std::size_t size = BlockSize(bytes);
    void*& head = FreeList(size);
    *static_cast<void**>(block) = head;
    head = block;
    ASAN_POISON_MEMORY_REGION(block, size);
}

void TPageMemory::Release() {
    for (const TChunk& chunk : chunks_) {
        ASAN_UNPOISON_MEMORY_REGION(chunk.Bytes, chunk.Size);
        if (chunk.Size == kLargestChunk)
            UnmapAligned(chunk.Bytes, chunk.Size);
        else
            ::operator delete(chunk.Bytes);
    }
    chunks_.clear();
    chunkBytes_ = 0;
    free_.clear();
    next_ = nullptr;
    left_ = 0;
}

}  // namespace qm::engine
