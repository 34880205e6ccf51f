#pragma once

#include <cstdint>

namespace qm::engine {

// A moment of local time in the units records store: the day number
// (0001-01-01 is day 1) and the milliseconds since that day's midnight.
struct TLocalMoment {
    std::int32_t Day = 0;
    std::int32_t Milliseconds = 0;
};

TLocalMoment CurrentLocalMoment();

}  // namespace qm::engine
