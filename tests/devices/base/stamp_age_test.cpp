// Time-outs measured from a stamp that another thread wrote: the tick reads `now`, then (after
// waiting for a lock, say) finds a stamp written a millisecond later. That must read as no time
// passed, never as a whole wrap of the 32-bit clock; and a stamp a month old must still read as
// old, so that a panel that has run for months still times out.
#include <gtest/gtest.h>

#include <cstdint>

#include "devices/base/AbstractDevice.h"
#include "devices/support/HeldClock.h"
#include "devices/toolkit/PollTimer.h"

namespace
{
constexpr uint32_t kDayMs = 24u * 60u * 60u * 1000u;
constexpr uint32_t kT0 = 1000000;

class CTimerDevice : public CAbstractDevice
{
public:
    bool Update() override { return StandardUpdate(); }
    void OnTimer() override { ++fired; }
    // What a Connect does to the attempt's stamp.
    void StampAttempt() { m_lastAttempt = Now(); }
    int fired = 0;
};
using CHeldTimerDevice = device_test::CHeldClock<CTimerDevice>;

struct StampCase
{
    const char* what;
    uint32_t stampedAt; // device time the other thread wrote the stamp at
    uint32_t checkedAt; // device time the tick read before it looked at the stamp
    bool due;
};
// Period 500 ms: a stamp a millisecond newer than the tick's time is no time-out; one a month
// old is; the period itself is measured strictly as before.
const StampCase kStampCases[] = {
    {"stamp 1 ms ahead of now", kT0 + 1, kT0, false},
    {"stamp 1 ms ahead across the wrap", 0, UINT32_MAX, false},
    {"stamp 30 days old", kT0, kT0 + 30 * kDayMs, true},
    {"stamp exactly the period old", kT0, kT0 + 500, false},
    {"stamp just over the period old", kT0, kT0 + 501, true},
};

TEST(StampAge, TheDeviceTimerFiresOnlyForAStampOlderThanItsPeriod)
{
    for (const StampCase& c : kStampCases)
    {
        CHeldTimerDevice device;
        device.SetTimerPeriod(500);
        device.SetDeviceTime(c.stampedAt);
        device.StartTimer();
        device.SetDeviceTime(c.checkedAt);
        device.CheckTimer();
        EXPECT_EQ(device.fired, c.due ? 1 : 0) << c.what;
    }
}

TEST(StampAge, APollIsDueOnlyForAStampOlderThanItsPeriod)
{
    for (const StampCase& c : kStampCases)
    {
        CPollTimer poll{500};
        ASSERT_TRUE(poll.Due(c.stampedAt)) << c.what; // the first poll, noted at the stamp
        EXPECT_EQ(poll.Due(c.checkedAt), c.due) << c.what;
    }
}

// The standard cycle's connect attempt: its stamp is written by Connect, which a driver may call
// from the link's thread.
TEST(StampAge, AConnectAttemptTimesOutOnlyWhenItsStampIsOld)
{
    struct Case
    {
        const char* what;
        uint32_t checkedAt;
        uint8_t state;
    } cases[] = {
        {"stamp 1 ms ahead of now", kT0 - 1, CAbstractDevice::StateConnecting},
        {"stamp 30 days old", kT0 + 30 * kDayMs, CAbstractDevice::StateIdle},
    };
    for (const Case& c : cases)
    {
        CHeldTimerDevice device;
        device.SetDeviceTime(kT0);
        device.SetState(CAbstractDevice::StateConnecting);
        device.StampAttempt();
        device.SetDeviceTime(c.checkedAt);
        device.Update();
        EXPECT_EQ(device.GetState(), c.state) << c.what;
    }
}
} // namespace
