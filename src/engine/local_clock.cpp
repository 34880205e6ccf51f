/*
 * Turns one reading of the system clock into a local day number and the milliseconds since local
 * midnight.
 */
#include "engine/local_clock.h"

#include <chrono>
#include <ctime>

#include "engine/field_text.h"

namespace qm::engine {

TLocalMoment CurrentLocalMoment() {
    // Calendar fields and milliseconds both come from this one reading; two readings could fall on
    // either side of a second.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    TLocalMoment moment;
    moment.Day = DayNumberOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)
                     .value_or(kTimeOnlyDayNumber);
    // 13:45:30.250 becomes ((13 * 60 + 45) * 60 + 30) * 1000 + 250 = 49530250.
    moment.Milliseconds = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
                          static_cast<std::int32_t>(millis);
    return moment;
}

}  // namespace qm::engine
