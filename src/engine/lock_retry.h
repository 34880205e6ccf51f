#pragma once

#include <chrono>
#include <thread>

namespace qm::engine {

// Tries `attempt` once and then up to `retries` more times, pausing before
// each retry; true as soon as one attempt succeeds.
template <typename Attempt>
bool TryWithRetries(int retries, std::chrono::milliseconds pause, Attempt&& attempt) {
    if (attempt())
        return true;
    for (int retry = 0; retry < retries; ++retry) {
        std::this_thread::sleep_for(pause);
        if (attempt())
            return true;
    }
    return false;
}

}  // namespace qm::engine
