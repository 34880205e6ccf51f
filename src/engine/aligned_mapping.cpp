/*
 * Gets, grows and returns large memory straight from Linux. Alignment comes from mapping one
 * alignment step too much and giving back the ends, and a mapping that cannot grow in place moves
 * to an area found the same way.
 */
#include "engine/aligned_mapping.h"

#include <sys/mman.h>

#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"

namespace qm::engine {

std::uint8_t* MapAligned(std::size_t length, bool largePages) {
    void* area = mmap(nullptr, length + kMappingAlignment, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        RaiseCode(kOutOfMemory);
    auto* start = static_cast<std::uint8_t*>(area);
    // An area starting 0.5 MB past a boundary gives up 1.5 MB in front and 0.5 MB behind.
    const std::size_t past = reinterpret_cast<std::uintptr_t>(start) % kMappingAlignment;
    const std::size_t lead = past == 0 ? 0 : kMappingAlignment - past;
    if (lead > 0)
        munmap(start, lead);
    // Never empty, since the lead is less than one step; munmap refuses a length of 0, hence the
    // test above.
    munmap(start + lead + length, kMappingAlignment - lead);
    if (largePages)
        madvise(start + lead, length, MADV_HUGEPAGE);
    return start + lead;
}

std::uint8_t* GrowAligned(std::uint8_t* bytes, std::size_t mapped, std::size_t length) {
    // Without MREMAP_MAYMOVE the kernel cannot pick a new, possibly unaligned address itself.
    auto* grown = static_cast<std::uint8_t*>(mremap(bytes, mapped, length, 0));
    if (grown == MAP_FAILED) {
        std::uint8_t* target = MapAligned(length, false);
        // Replaces the fresh mapping at the target; afterwards the old address is no longer valid.
        void* moved = mremap(bytes, mapped, length, MREMAP_MAYMOVE | MREMAP_FIXED, target);
        if (moved == MAP_FAILED) {
            munmap(target, length);
            RaiseCode(kOutOfMemory);
        }
        grown = static_cast<std::uint8_t*>(moved);
    }
    // The mapping keeps what it asked for before; growing large asks anew.
    if (length >= kLargePagesFrom)
        madvise(grown, length, MADV_HUGEPAGE);
    return grown;
}

void UnmapAligned(void* bytes, std::size_t length) {
    munmap(bytes, length);
}

}  // namespace qm::engine
