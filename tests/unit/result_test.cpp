// The answer that may fail cannot be mistaken: a number of another type is
// no value, nothing is a success by default, and a debug build stops on
// the value of a failure.
#include "core/result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <type_traits>

#include "core/sys_result.h"

namespace ears {
namespace {

// `return errno;` from a function that answers a count or a descriptor,
// of the count's own type or another.
static_assert(!std::is_convertible_v<int, sys_result>);
static_assert(!std::is_convertible_v<unsigned, sys_result>);
static_assert(!std::is_convertible_v<long, sys_result>);
static_assert(!std::is_convertible_v<int, result<int>>);
static_assert(std::is_constructible_v<sys_result, int>);  // only when written out
static_assert(std::is_constructible_v<result<int>, int>);
static_assert(!std::is_default_constructible_v<sys_result>);
static_assert(!std::is_default_constructible_v<result<std::string>>);
// A failure is made one way only.
static_assert(std::is_convertible_v<failure_of<int>, sys_result>);
static_assert(!std::is_convertible_v<failure_of<long>, result<std::string>>);

sys_result opened(int fd) { return fd >= 0 ? sys_result(fd) : failure(EBADF); }

TEST(result, a_failure_passes_on_with_its_error) {
    const sys_result bad = opened(-1);
    ASSERT_FALSE(bad.ok());
    const result<std::string> passed = bad.failure();
    EXPECT_FALSE(passed.ok());
    EXPECT_EQ(passed.error(), EBADF);
    const sys_result good = opened(3);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value(), 3);
}

#ifndef NDEBUG
TEST(result_death, the_value_of_a_failure_stops_a_debug_build) {
    const sys_result bad = opened(-1);
    EXPECT_DEATH((void)bad.value(), "the value of a result that failed");
    result<std::string> text = failure(EIO);
    EXPECT_DEATH((void)text.take(), "the value of a result that failed");
    const sys_result good = opened(3);
    EXPECT_DEATH((void)good.failure(), "the failure of a result that succeeded");
    // A failure that says no error.
    const int no_error = 0;
    EXPECT_DEATH((void)sys_result(failure(no_error)), "a failure that says no error");
}
#endif

}  // namespace
}  // namespace ears
