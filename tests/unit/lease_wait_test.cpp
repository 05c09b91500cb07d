// Waits on another process's lease, against the memory system's clock: an
// open turned away by a lease is tried again after short pauses, the run
// goes on within one pause of the lease being given up, never waits past
// the lease-break time and a second, and tries once more when it finds
// that time passed (a run stopped meanwhile may find the lease gone).
#include "core/lease_wait.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "earlist/listing.h"
#include "earpages/pages.h"
#include "expected_output.h"
#include "memory_system.h"

namespace ears {
namespace {

using ears_test::BRAKK;
using ears_test::crlf;
using ears_test::item_bytes;
using ears_test::LEASED_FOREVER;
using ears_test::memory_system;

TEST(lease_wait, opens_are_tried_again_until_the_bound) {
    struct lease_case {
        const char* what;
        const char* leased;            // the file another process holds
        std::int64_t until_ms;         // until when
        std::int64_t stopped_ms;       // the run stopped this long in its first pause
        bool pages;                    // earpages, otherwise earlist
        int status;
        std::string err;
        bool listed;                   // the item's row or line was written
        std::int64_t clock_from, clock_to;  // where the wait's clock ends, inclusive
    };
    const std::string working = "Working on a.itm\n";
    // A wait past a second is said as it passes it.
    const std::string waiting = "Waiting for another program to let go of ";
    const lease_case cases[] = {
        {"an item held for good: the wait ends at the bound", "a.itm", LEASED_FOREVER, 0, false,
         RUN_FAILED, working + waiting + "a.itm\n\na.itm could not be read\n", false, 3000,
         3000 + LEASE_PAUSE_MS},
        {"an item given up at 1234 ms: the run goes on within a pause", "a.itm", 1234, 0, false,
         RUN_DONE, working + waiting + "a.itm\n", true, 1234, 1234 + LEASE_PAUSE_MS - 1},
        {"an item given up at 990 ms: no word of it", "a.itm", 990, 0, false, RUN_DONE, working,
         true, 990, 990 + LEASE_PAUSE_MS - 1},
        {"a run stopped past the bound finds the lease gone and reads the item", "a.itm", 5000,
         60000, false, RUN_DONE, working, true, 60000, 60000 + LEASE_PAUSE_MS},
        {"a run stopped past the bound with the lease still held gives up", "a.itm", 90000, 60000,
         false, RUN_FAILED, working + waiting + "a.itm\n\na.itm could not be read\n", false, 60000,
         60000 + LEASE_PAUSE_MS},
        {"the listing held for good", "ears_dir.txt", LEASED_FOREVER, 0, false, RUN_FAILED,
         waiting + "ears_dir.txt\n\n unable to create ears file: ears_dir.txt\n", false, 3000,
         3000 + LEASE_PAUSE_MS},
        {"a page held for good", "ears_zek1.htm", LEASED_FOREVER, 0, true, RUN_FAILED,
         ears_test::PAGES_START + "Opening ears_zek1.htm\n" + waiting +
             "ears_zek1.htm\n\n unable to create ears file: ears_zek1.htm\n",
         false, 3000, 3000 + LEASE_PAUSE_MS},
        {"the settings file given up at 500 ms", "ears.ini", 500, 0, false, RUN_DONE,
         working + "Listed 1 item in ears_dir.txt\n",
         true, 500, 500 + LEASE_PAUSE_MS - 1},
    };
    for (const lease_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        sys.lease_break_seconds = 2;
        sys.add_file("a.itm", BRAKK.bytes());
        if (std::string(c.leased) == "ears.ini") sys.add_file("ears.ini", "summary = no\n");
        sys.leased_until_ms[c.leased] = c.until_ms;
        if (c.stopped_ms > 0) {
            sys.on_pause = [&](int) {
                if (sys.pauses == 1) sys.clock_ms += c.stopped_ms - LEASE_PAUSE_MS;
            };
        }
        EXPECT_EQ(c.pages ? run_pages(sys) : run_listing(sys), c.status);
        EXPECT_EQ(sys.err, c.err);
        EXPECT_GE(sys.clock_ms, c.clock_from);
        EXPECT_LE(sys.clock_ms, c.clock_to);
        if (!c.pages && std::string(c.leased) != "ears_dir.txt") {
            // With settings the listing begins with UTF-8's byte-order mark.
            const bool settings = std::string(c.leased) == "ears.ini";
            EXPECT_EQ(sys.at("ears_dir.txt").content,
                      (settings ? "\xEF\xBB\xBF" : "") +
                          crlf(ears_test::listing_header(ears_test::CLOCK_STAMP) +
                           (c.listed ? ears_test::listing_line(1, "a.itm", BRAKK) : "")));
        }
        EXPECT_EQ(sys.open_descriptors(), 0);
    }
}

// A neighbour who leases every item cannot hold the run for the bound
// times the items: the run's opens together wait no longer than one may,
// and each open after that is tried once more, then given up.
TEST(lease_wait, a_run_waits_no_longer_than_one_open_may) {
    struct run_case {
        const char* what;
        std::int64_t until_ms[4];  // until when each of a.itm to d.itm is held
        std::string err;
        std::int64_t clock_from, clock_to;
        int listed;
        int d_opens;  // the tries of d.itm
    };
    const std::string waiting = "Waiting for another program to let go of ";
    const run_case cases[] = {
        {"every item held for good: one bound in all",
         {LEASED_FOREVER, LEASED_FOREVER, LEASED_FOREVER, LEASED_FOREVER},
         "Working on a.itm\n" + waiting + "a.itm\n\na.itm could not be read\nb.itm\n\nb.itm could "
         "not be read\nc.itm\n\nc.itm could not be read\nd.itm\n\nd.itm could not be read\n",
         3000, 3000 + LEASE_PAUSE_MS, 0, 2},
        // Three waits of 800 ms leave d.itm 600 ms: not long enough to be said.
        {"items given up one after another share the bound", {800, 1600, 2400, LEASED_FOREVER},
         "Working on a.itm\nb.itm\nc.itm\nd.itm\n\nd.itm could not be read\n", 3000,
         3000 + LEASE_PAUSE_MS, 3, 1 + 600 / LEASE_PAUSE_MS + 1},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        sys.lease_break_seconds = 2;
        const char* names[] = {"a.itm", "b.itm", "c.itm", "d.itm"};
        for (int i = 0; i < 4; ++i) {
            sys.add_file(names[i], BRAKK.bytes());
            sys.leased_until_ms[names[i]] = c.until_ms[i];
        }
        EXPECT_EQ(run_listing(sys), c.listed == 4 ? RUN_DONE : RUN_FAILED);
        EXPECT_EQ(sys.err, c.err);
        EXPECT_GE(sys.clock_ms, c.clock_from);
        EXPECT_LE(sys.clock_ms, c.clock_to);
        // Once the bound is spent, an item is tried twice and given up.
        EXPECT_EQ(sys.calls_of(ears_test::call_kind::open_for_reading, "d.itm"), c.d_opens);
        EXPECT_EQ(sys.open_descriptors(), 0);
    }
}

// The wait itself: one try, then a try after every pause while the bound
// has not passed, and one more once it has.
TEST(lease_wait, tries_once_more_after_the_bound) {
    memory_system sys;
    sys.lease_break_seconds = 0;  // a bound of the grace alone: one second
    sys.add_file("a.itm", BRAKK.bytes());
    sys.leased_until_ms["a.itm"] = LEASED_FOREVER;
    const sys_result opened = open_waiting_on_leases(sys, CURRENT_FOLDER, "a.itm", open_mode::read, nullptr, "a.itm");
    EXPECT_EQ(opened.error(), ears_test::ERROR_LEASED);
    EXPECT_EQ(sys.clock_ms, LEASE_GRACE_MS);
    EXPECT_EQ(sys.pauses, LEASE_GRACE_MS / LEASE_PAUSE_MS);
    EXPECT_EQ(sys.calls_of(ears_test::call_kind::open_for_reading, "a.itm"), 1 + sys.pauses + 1);
    // Without a run's budget the wait is not said.
    EXPECT_EQ(sys.err, "");
}

}  // namespace
}  // namespace ears
