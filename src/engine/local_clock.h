#pragma once

#include <cstdint>
#include <optional>

namespace qm::engine {

// A moment of local time in the units records store: the day number
// (0001-01-01 is day 1) and the milliseconds since that day's midnight.
struct TLocalMoment {
    std::int32_t Day = 0;
    std::int32_t Milliseconds = 0;
};

TLocalMoment CurrentLocalMoment();

// A moment given, or the one a clock tells at the first use: most records
// have no value that depends on the time, and reading the clock costs more
// than the rest of preparing or checking them.
class TLazyMoment {
public:
    TLazyMoment(const TLocalMoment& moment) : moment_(moment) {}
    TLazyMoment(TLocalMoment (*clock)()) : clock_(clock) {}

    const TLocalMoment& Get() {
        if (!moment_)
            moment_ = clock_();
        return *moment_;
    }

private:
    TLocalMoment (*clock_)() = nullptr;
    std::optional<TLocalMoment> moment_;
};

}  // namespace qm::engine
