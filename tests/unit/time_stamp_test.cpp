/*
 * Checks that time_stamp_text writes each stamp as one 25-byte line, with leading zeros kept in
 * day, hour, minute and second.
 */
#include "core/time_stamp.h"

#include <gtest/gtest.h>

namespace ears {
namespace {

TEST(time_stamp_text, fixed_positions_two_digits_everywhere) {
    struct stamp_case {
        local_time when;
        const char* text;
    };
    // As the texts show, {126, 11, 5, 6, 9, 7, 3} gives Sat Dec 05 09:07:03 2026: year counted
    // from 1900, month from 0, weekday with Sunday as 0.
    const stamp_case cases[] = {
        {{126, 11, 5, 6, 9, 7, 3}, "Sat Dec 05 09:07:03 2026\n"},
        {{100, 0, 1, 0, 0, 0, 0}, "Sun Jan 01 00:00:00 2000\n"},
        {{99, 5, 30, 3, 23, 59, 59}, "Wed Jun 30 23:59:59 1999\n"},
        {{105, 1, 28, 1, 12, 30, 45}, "Mon Feb 28 12:30:45 2005\n"},
    };
    for (const stamp_case& c : cases) {
        // A failure names its case by the expected text.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(time_stamp_text(c.when), c.text);
    }
}

}  // namespace
}  // namespace ears
