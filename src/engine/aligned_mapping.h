#pragma once

#include <cstddef>
#include <cstdint>

namespace qm::engine {

// Large memory the engine maps for itself lies on boundaries of this size
// and is a whole number of it long.
inline constexpr std::size_t kMappingAlignment = std::size_t{2} << 20;

// Memory of this much and more is worth large pages. Large pages bring
// fresh memory in 2 MB at a time instead of one fault per 4 KB, which under
// a virtual machine is most of what filling a large table costs; but the
// last one of each mapping is resident whole however little of it is used,
// which a small table would feel.
inline constexpr std::size_t kLargePagesFrom = std::size_t{16} << 20;

// Fresh zeroed memory of `length` bytes (a multiple of kMappingAlignment)
// at a multiple of kMappingAlignment, on large pages where the system has
// them when `largePages`. A failed mapping raises engine error 11016.
//
// On such boundaries, a mapping that grows and has to move can be moved by
// whole page tables rather than every page's entry one by one; under some
// virtual machines the second way costs the first touch of every page moved
// a trip to the host, microseconds a page, long after the move.
std::uint8_t* MapAligned(std::size_t length, bool largePages);

// The mapping at `bytes` (from MapAligned) grown to `length`: in place when
// the addresses behind it are free, else moved onto a new aligned place; on
// large pages from kLargePagesFrom on. Raises 11016 when neither can be
// done; the old mapping then stays.
std::uint8_t* GrowAligned(std::uint8_t* bytes, std::size_t mapped, std::size_t length);

void UnmapAligned(void* bytes, std::size_t length);

}  // namespace qm::engine
