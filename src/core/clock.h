// The time underneath both programs: the date a run stamps, and the clock
// and pauses of a wait on another process's lease.
#pragma once

#include <cstdint>
#include <optional>

namespace ears {

struct local_time {
    int years_since_1900;
    int month;    // 0-11
    int day;      // 1-31
    int weekday;  // 0-6, Sunday first
    int hour;
    int minute;
    int second;
};

class clock_interface {
public:
    virtual ~clock_interface() = default;

    // The local date and time.
    virtual local_time now() = 0;

    // For waits on another process or its lease: a clock that only goes
    // forward, in milliseconds, and a pause.
    virtual std::int64_t monotonic_ms() = 0;
    virtual void pause_ms(int ms) = 0;
};

}  // namespace ears
