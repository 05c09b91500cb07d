// Another process's lease on a file (a file server's oplock, an NFS
// delegation): an open that meets one is turned away at once, and the
// holder is told to give the lease up. The programs try again after short
// pauses, as any program's open would wait, but never longer than the
// system takes to break a lease, and a second: not for one open, and not
// for all the opens of a run together, since a neighbour who may create
// files in the directory can lease every item of it.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/system.h"

namespace ears {

// The longest pause between two tries: the run goes on within this long of
// the lease being given up.
constexpr int LEASE_PAUSE_MS = 10;

// A wait that lasts this long is said, so that a waiting run is not taken
// for a hung one.
constexpr std::int64_t LEASE_SAID_AFTER_MS = 1000;

// A holder that plays by the rules has let go within the system's
// lease-break time; this much more is waited for it.
constexpr std::int64_t LEASE_GRACE_MS = 1000;

// What the opens of one run have waited for leases so far; the run's
// bound is the system's lease-break time and the grace, once.
struct lease_budget {
    std::int64_t spent_ms = 0;
    // Says that the run waits for the file of this name.
    std::function<void(const std::string& name)> say_waiting;
};

// Whether a failed open was turned away by a lease.
constexpr bool turned_away_by_lease(int error) { return error == EWOULDBLOCK || error == EAGAIN; }

// Calls `attempt` until its answer is not turned away by a lease (`busy`
// says whether it is), pausing between tries, until the system's
// lease-break time and LEASE_GRACE_MS have passed, less what the run's
// earlier opens waited (`budget`, when given); on a system without leases,
// the first answer is final. Once the limit is seen to have passed, it
// tries once more: a run that was stopped
// (Ctrl-Z) while it waited may find the lease gone, and an open after the
// run's wait is spent still gets that one more try. A wait that passes
// LEASE_SAID_AFTER_MS is said, naming `name`.
template <class Attempt, class Busy>
auto retry_while_leased(system_interface& sys, Attempt attempt, Busy busy,
                        lease_budget* budget = nullptr, const std::string& name = {})
    -> decltype(attempt()) {
    auto answer = attempt();
    if (!busy(answer)) return answer;
    const std::optional<std::int64_t> lease_break = sys.lease_break_ms();
    if (!lease_break) return answer;
    const std::int64_t limit = *lease_break + LEASE_GRACE_MS;
    const std::int64_t start = sys.monotonic_ms();
    const std::int64_t left = budget != nullptr ? std::max<std::int64_t>(limit - budget->spent_ms, 0) : limit;
    const std::int64_t deadline = start + left;
    bool said = false;
    for (;;) {
        const bool past_deadline = sys.monotonic_ms() >= deadline;
        if (!past_deadline) sys.pause_ms(LEASE_PAUSE_MS);
        answer = attempt();
        const bool waiting = busy(answer) && !past_deadline;
        if (waiting && !said && budget != nullptr && budget->say_waiting &&
            sys.monotonic_ms() - start >= LEASE_SAID_AFTER_MS) {
            said = true;
            budget->say_waiting(name);
        }
        if (!waiting) break;
    }
    if (budget != nullptr) budget->spent_ms += sys.monotonic_ms() - start;
    return answer;
}

}  // namespace ears
