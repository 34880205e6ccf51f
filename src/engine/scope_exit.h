#pragma once

#include <utility>

namespace qm::engine {

// Runs an action when the scope ends, also when an error passes: for the
// unlocks and releases that must follow every path.
template <typename Action>
class TScopeExit {
public:
    explicit TScopeExit(Action action) : action_(std::move(action)) {}
    ~TScopeExit() { action_(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    Action action_;
};

}  // namespace qm::engine
