/*
 * Retries a lease-refused open with short pauses until a deadline, charging the wait to the run's
 * budget.
 */
#include "core/lease_wait.h"

#include <algorithm>
#include <optional>

namespace ears {

sys_result open_waiting_on_leases(system_interface& sys, folder_id folder, const std::string& name,
                                  open_mode mode, lease_budget* leases, const std::string& shown) {
    const auto busy = [](const sys_result& answer) { return !answer.ok() && leased_elsewhere(answer.error()); };
    sys_result answer = sys.files.open(folder, name, mode);
    // Only a lease refusal is retried; a budget that must not wait keeps the first answer.
    if (!busy(answer) || (leases != nullptr && !leases->waits)) return answer;
    const std::optional<std::int64_t> lease_break = sys.files.lease_break_ms();
    if (!lease_break) return answer;
    const std::int64_t limit = *lease_break + LEASE_GRACE_MS;
    const std::int64_t start = sys.clock.monotonic_ms();
    // Deadline: lease-break time plus grace, less what the run spent; e.g. 30000+1000 with 29500
    // spent leaves 1500 ms, and overspending leaves 0.
    const std::int64_t left = leases != nullptr ? std::max<std::int64_t>(limit - leases->spent_ms, 0) : limit;
    const std::int64_t deadline = start + left;
    bool said = false;
    for (;;) {
        // Past the deadline, no pause: one last open, whose answer ends the loop whatever it is.
        const bool past_deadline = sys.clock.monotonic_ms() >= deadline;
        if (!past_deadline) sys.clock.pause_ms(LEASE_PAUSE_MS);
        answer = sys.files.open(folder, name, mode);
        const bool waiting = busy(answer) && !past_deadline;
        // A waiting run is not to be taken for a hung one.
        if (waiting && !said && leases != nullptr && sys.clock.monotonic_ms() - start >= LEASE_SAID_AFTER_MS) {
            said = true;
            sys.console.write_console(console_stream::error, "Waiting for another program to let go of " + shown + "\n");
        }
        if (!waiting) break;
    }
    // Spent time counts whether or not the open succeeded.
    if (leases != nullptr) leases->spent_ms += sys.clock.monotonic_ms() - start;
    return answer;
}

}  // namespace ears
