// The clock helpers that every time-out is measured with: a stamp another thread wrote just after
// `now` was read must not count as a whole wrap, and an old stamp must count as old, also past
// half the clock's range (a panel runs for months).
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Clock.h"

namespace
{
constexpr uint32_t kDayMs = 24u * 60u * 60u * 1000u;

TEST(Clock, ElapsedReadsAgesAcrossTheWrapAndNewerStampsAsNone)
{
    struct Case
    {
        const char* what;
        uint32_t now;
        uint32_t since;
        uint32_t elapsed;
    } cases[] = {
        {"same time", 5000, 5000, 0},
        {"plain age", 5000, 1000, 4000},
        {"age across the wrap", 100, UINT32_MAX - 99, 200},
        {"stamp 1 ms newer", 5000, 5001, 0},
        {"stamp 1 ms newer across the wrap", UINT32_MAX, 0, 0},
        {"stamp 59 s newer", 1000, 60000, 0},
        {"stamp 30 days old", 30 * kDayMs + 7, 7, 30 * kDayMs},
        {"stamp 30 days old across the wrap", 1000, 1000 - 30 * kDayMs, 30 * kDayMs},
        {"stamp 49 days old", 49 * kDayMs, 0, 49 * kDayMs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ElapsedMs(c.now, c.since), c.elapsed) << c.what;
}

TEST(Clock, APeriodIsReachedByAnOldStampAndNeverByANewerOne)
{
    EXPECT_FALSE(platform::PeriodReached(5000, 5001, 10000));
    EXPECT_TRUE(platform::PeriodReached(30 * kDayMs, 0, 10000));
    EXPECT_TRUE(platform::PeriodReached(10000, 0, 10000));
    EXPECT_FALSE(platform::PeriodReached(9999, 0, 10000));
}
} // namespace
