// Another process's lease on a file (a file server's oplock, an NFS
// delegation): an open that meets one is turned away at once, and the
// holder is told to give the lease up. The programs try again after short
// pauses, as any program's open would wait, but never longer than the
// system takes to break a lease, and a second.
#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>

#include "core/system.h"

namespace ears {

// The longest pause between two tries: the run goes on within this long of
// the lease being given up.
constexpr int LEASE_PAUSE_MS = 10;

// Whether a failed open was turned away by a lease.
constexpr bool turned_away_by_lease(int error) { return error == EWOULDBLOCK || error == EAGAIN; }

// Calls `attempt` until its answer is not turned away by a lease (`busy`
// says whether it is), pausing between tries, until the system's wait limit
// has passed; on a system without leases, the first answer is final. Once
// the limit is seen to have passed, it tries once more: a run that was
// stopped (Ctrl-Z) while it waited may find the lease gone.
template <class Attempt, class Busy>
auto retry_while_leased(system_interface& sys, Attempt attempt, Busy busy) -> decltype(attempt()) {
    auto answer = attempt();
    if (!busy(answer)) return answer;
    const std::optional<std::int64_t> limit = sys.lease_wait_limit_ms();
    if (!limit) return answer;
    const std::int64_t deadline = sys.monotonic_ms() + *limit;
    for (;;) {
        const bool past_deadline = sys.monotonic_ms() >= deadline;
        if (!past_deadline) sys.pause_ms(LEASE_PAUSE_MS);
        answer = attempt();
        if (!busy(answer) || past_deadline) return answer;
    }
}

}  // namespace ears
