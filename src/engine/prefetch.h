#pragma once

namespace qm::engine {

// Asks the processor for the cache line at `address` ahead of its use.
// The compiler's own prefetch may be dropped where it is inlined next to
// loads it cannot see a use for; this one always stays. Never faults, so
// a stale address costs nothing but the request; a null one asks nothing.
inline void PrefetchLine(const void* address) {
    if (address == nullptr)
        return;
#if defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address);
#endif
}

}  // namespace qm::engine
