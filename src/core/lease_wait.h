// Another process's lease on a file (a file server's oplock, an NFS
// delegation): an open that meets one is turned away at once, and the
// holder is told to give the lease up. The programs try again after short
// pauses, as any program's open would wait, but never longer than the
// system takes to break a lease, and a second: not for one open, and not
// for all the opens of a run together, since a neighbour who may create
// files in the directory can lease every item of it.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

#include "core/sys_result.h"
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
// bound is the system's lease-break time and the grace, once. The run's
// two threads (its items read ahead) spend it together.
struct lease_budget {
    std::atomic<std::int64_t> spent_ms{0};
    // False for opens that must not wait at all: an item read ahead, whose
    // wait is the run's to make and say in its turn.
    bool waits = true;
};

// Whether a failed open was turned away by a lease.
constexpr bool leased_elsewhere(int error) { return error == EWOULDBLOCK || error == EAGAIN; }

// Opens `name` of `folder` as `mode` says, and tries again while another
// process's lease turns the open away, pausing between tries, until the
// system's lease-break time and LEASE_GRACE_MS have passed, less what the
// run's earlier opens waited (`leases`, when given); on a system without
// leases, or with a budget that never waits, the first answer is final. Once the limit is seen to have
// passed, it tries once more: a run that was stopped (Ctrl-Z) while it
// waited may find the lease gone, and an open after the run's wait is
// spent still gets that one more try. A run's wait (one with `leases`)
// that passes LEASE_SAID_AFTER_MS is said on standard error, naming the
// file `shown`.
sys_result open_waiting_on_leases(system_interface& sys, folder_id folder,
                                                const std::string& name, open_mode mode,
                                                lease_budget* leases, const std::string& shown);

}  // namespace ears
