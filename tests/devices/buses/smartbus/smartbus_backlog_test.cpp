// SmartBus periodic channels to a module that never answers: however long the silence, a
// channel's frame waits in the send queue once, so a press leaves within one frame's four sends.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SmartBusTestFrames.h"
#include "devices/base/DeviceParams.h"
#include "devices/buses/smartbus/SmartBusTcpGateDevice.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/HeldClock.h"
#include "devices/support/HeldHour.h"
#include "support/TcpPeer.h"

namespace
{
using smartbus_test::Bytes;
using smartbus_test::kRelayPress;

constexpr uint8_t kInt32 = 6;
constexpr uint32_t kHour = 3600 * 1000;
// A frame without an answer is on the wire four times, each followed by at least 501 ms.
constexpr uint32_t kOneFrameUnanswered = 4 * 501;

// Channel blob: action, [period], subnet, device, operation code (low byte first), number,
// value and two more bytes.
Bytes Blob(uint8_t action, uint8_t device, uint8_t number, uint32_t period = 0)
{
    Bytes blob = {action};
    if (action == 16)
    {
        for (int i = 0; i < 4; ++i)
            blob.push_back(static_cast<uint8_t>(period >> (8 * i)));
    }
    blob.insert(blob.end(), {1, device, 49, 0, number, 100, 0, 0});
    return blob;
}

class CGate : public device_test::CHeldClock<CSmartBusTcpGateDevice>
{
public:
    bool Add(uint16_t id, const Bytes& blob)
    {
        return AddChannel(id, kInt32, 1, 0, static_cast<uint32_t>(blob.size()), blob.data());
    }
};

struct BacklogCase
{
    const char* name;
    uint32_t period;
    uint8_t periodicChannels;
    uint8_t repeat;
};

TEST(SmartBusBacklog, APressAfterAnHourOfSilenceLeavesWithinOneFrameOfEachPeriodicChannel)
{
    const BacklogCase cases[] = {
        {"one channel, 1000 ms", 1000, 1, 1},
        {"one channel, 0 ms period (sent once)", 0, 1, 1},
        {"three channels, 700 ms", 700, 3, 1},
        {"one channel sent in two copies", 1000, 1, 2},
    };
    for (const BacklogCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TcpPeer peer;
        ASSERT_TRUE(peer.Ok());
        CGate gate;
        // The press goes to relay 1/2 channel 3 (kRelayPress); the periodic channels to module
        // 1/3, which stays silent.
        ASSERT_TRUE(gate.Add(1, Blob(1, 2, 3)));
        for (uint8_t i = 0; i < c.periodicChannels; ++i)
        {
            Bytes blob = Blob(16, 3, static_cast<uint8_t>(4 + i), c.period);
            if (c.repeat > 1)
                blob.push_back(c.repeat); // the repeat count, after the two extra bytes
            ASSERT_TRUE(gate.Add(static_cast<uint16_t>(10 + i), blob));
        }
        DeviceParams params;
        params.host = "127.0.0.1";
        params.port = peer.Port();
        ASSERT_TRUE(gate.Configure(&params));
        ASSERT_TRUE(device_test::Tick(gate, [&] { return gate.GetState() == CAbstractDevice::StateOnline; }));
        ASSERT_TRUE(peer.WaitAccepted(1, 10000));

        const uint32_t start = 1000;
        device_test::PassHeld(gate, start, start + kHour, 20);
        EXPECT_LE(gate.QueuedFrames(), c.periodicChannels * c.repeat);
        ASSERT_TRUE(gate.Press(1, nullptr));
        // Ahead of the press at most each periodic channel's frames, each sent four times.
        const uint32_t wait = c.periodicChannels * c.repeat * kOneFrameUnanswered + 100;
        device_test::PassHeld(gate, start + kHour, start + kHour + wait, 5);
        EXPECT_TRUE(device_test::PeerReceives(peer, kRelayPress)) << gate.QueuedFrames() << " frames queued";
    }
}
} // namespace
