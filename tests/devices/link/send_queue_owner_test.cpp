// Requests queued for an owner (a periodic channel, a read range): each owner's messages wait in
// the queue once, whatever tag they share with others, until they are answered or dropped.
#include "devices/link/SendPump.h"
#include "devices/link/SendQueue.h"
#include "devices/support/ToolkitTestDevice.h"

#include <gtest/gtest.h>

namespace
{
class COwnerDevice : public toolkit_test::CClockDevice
{
public:
    COwnerDevice() : pump(*this, queue, Rules()) {}
    static SendPumpRules Rules()
    {
        SendPumpRules rules;
        rules.pop = PopRule::OnAnswer;
        rules.answerTimeout = 500;
        rules.resends = 1;
        return rules;
    }
    // One byte, `name`, tagged 7 as every message here: the owner alone tells them apart.
    bool For(int64_t owner, char name, uint32_t copies = 1)
    {
        return pump.QueueFor(owner, 7, reinterpret_cast<const uint8_t*>(&name), 1, copies);
    }
    PumpStep At(uint32_t time)
    {
        SetDeviceTime(time);
        return pump.Pump();
    }

    CSendQueue queue{4};
    CSendPump pump;
};

TEST(SendQueueOwners, AnOwnerWaitsOnceUntilItsMessagesLeave)
{
    COwnerDevice device;
    EXPECT_TRUE(device.For(1, 'a', 2)); // two copies, queued together
    EXPECT_FALSE(device.For(1, 'A'));
    EXPECT_TRUE(device.For(2, 'b'));
    EXPECT_TRUE(device.pump.Queue(7, reinterpret_cast<const uint8_t*>("u"), 1)); // no owner
    EXPECT_TRUE(device.pump.Queue(7, reinterpret_cast<const uint8_t*>("u"), 1));
    EXPECT_EQ(device.queue.GetCount(), 5);

    // Sent, resent and dropped: the owner still waits while a copy of its message is in flight
    // or queued.
    EXPECT_EQ(device.At(0).kind, PumpStep::Sent);
    EXPECT_FALSE(device.For(1, 'A'));
    EXPECT_EQ(device.At(501).kind, PumpStep::Resend);
    EXPECT_EQ(device.At(502).kind, PumpStep::Sent);
    EXPECT_EQ(device.At(1003).kind, PumpStep::Dropped);
    EXPECT_FALSE(device.For(1, 'A')); // its second copy
    EXPECT_EQ(device.At(1004).kind, PumpStep::Sent);
    EXPECT_TRUE(device.pump.Accept(7));
    EXPECT_FALSE(device.queue.ContainsOwner(1));
    EXPECT_TRUE(device.For(1, 'A'));
    EXPECT_FALSE(device.For(2, 'B'));
    EXPECT_EQ(device.transport->SentTags(), "aaa");
    EXPECT_EQ(device.queue.GetCount(), 4); // b, u, u, A
    device.queue.Clear();
    EXPECT_TRUE(device.For(2, 'B'));
}
} // namespace
