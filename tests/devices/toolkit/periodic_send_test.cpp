// The timing of a periodic message and its once-in-the-queue rule, on times the test gives.
#include "devices/link/SendQueue.h"
#include "devices/toolkit/PeriodicSend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct TimingCase
{
    const char* name;
    CPeriodicSend::FirstSend first;
    uint32_t period;
    // The passes, at these times; a due one is sent at once.
    std::vector<uint32_t> passes;
    // One letter a pass: 's' sent, '.' not due.
    const char* sent;
};

TEST(PeriodicSend, EveryPeriodStrictlyAfterTheLastSendAndAPeriodOf0Once)
{
    const TimingCase cases[] = {
        {"at once, then every period", CPeriodicSend::FirstAtOnce, 100, {5, 105, 106, 206, 207}, "s.s.s"},
        {"at once, period 0", CPeriodicSend::FirstAtOnce, 0, {5, 6, 100000}, "s.."},
        {"a period after time 0", CPeriodicSend::FirstAfterPeriod, 100, {5, 100, 101, 201, 202}, "..s.s"},
        {"after a period, 0: once", CPeriodicSend::FirstAfterPeriod, 0, {5, 6, 100000}, "s.."},
        {"across the clock's wrap", CPeriodicSend::FirstAtOnce, 100, {0xFFFFFFF0u, 0x54, 0x55}, "s.s"},
    };
    for (const TimingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPeriodicSend periodic(c.first);
        std::string sent;
        for (uint32_t now : c.passes)
        {
            const bool due = periodic.Due(now, c.period);
            if (due)
                periodic.Sent(now);
            sent += due ? 's' : '.';
        }
        EXPECT_EQ(sent, c.sent);
    }
}

TEST(PeriodicSend, AMessageStillQueuedForItsOwnerKeepsItDueUntilItLeaves)
{
    CSendQueue queue(8);
    CPeriodicSend mine;
    CPeriodicSend other;
    const uint8_t byte = 1;
    constexpr int64_t kMine = 7;
    constexpr int64_t kOther = 8;
    ASSERT_TRUE(mine.Take(0, 100, queue, kMine));
    queue.AddData(1, &byte, 1, kMine);
    // A silent peer: however many periods pass, it is not taken again while its message waits,
    // and another owner's message is not held up by it.
    for (uint32_t now = 101; now < 10000; now += 101)
        EXPECT_FALSE(mine.Take(now, 100, queue, kMine)) << now;
    EXPECT_TRUE(other.Take(500, 100, queue, kOther));
    EXPECT_EQ(queue.GetCount(), 1);
    // Gone: taken at the next pass, its period counted from there.
    queue.Pop();
    EXPECT_TRUE(mine.Take(10050, 100, queue, kMine));
    EXPECT_FALSE(mine.Take(10150, 100, queue, kMine));
    EXPECT_TRUE(mine.Take(10151, 100, queue, kMine));
    // Period 0: once, and never again once it has left.
    CPeriodicSend once;
    EXPECT_TRUE(once.Take(3, 0, queue, 9));
    EXPECT_FALSE(once.Take(100000, 0, queue, 9));
}
} // namespace
