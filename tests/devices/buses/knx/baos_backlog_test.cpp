// The object server's reads against a server that stays silent or answers slowly for an hour:
// each range's read waits in the queue once, so a write queued after the hour leaves within one
// read of each range.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "common/NerulanValue.h"
#include "devices/base/DeviceParams.h"
#include "devices/buses/knx/BAOS2xTcpDevice.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/HeldClock.h"
#include "devices/support/HeldHour.h"
#include "support/ScriptedLink.h"
#include "support/TcpPeer.h"

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kHour = 3600 * 1000;
constexpr uint16_t kPressedPoint = 0x0F00;

class CServerDevice : public device_test::CHeldClock<CBAOS2xTcpDevice>
{
public:
    // Feedback channels on `ranges` datapoints far apart (one read range each), and a send-only
    // switch on kPressedPoint (channel 1) that a press writes.
    void AddChannels(uint16_t ranges)
    {
        for (uint16_t i = 0; i < ranges; ++i)
            Add(static_cast<uint16_t>(10 + i), static_cast<uint16_t>(1 + 100 * i), 0);
        Add(1, kPressedPoint, 2);
        EndChannels();
    }
    void SetPoll(uint32_t ms) { SetPollPeriod(ms); }
    // What a press of channel 1 puts on the wire from the service byte on: set datapoint
    // kPressedPoint, one item.
    static Bytes WriteOfThePress()
    {
        return {0xF0, 0x06, kPressedPoint >> 8, kPressedPoint & 0xFF, 0x00, 0x01};
    }

private:
    // Channel blob: action (1 press), subtype, datapoint (low byte first), command, value.
    void Add(uint16_t id, uint16_t datapoint, uint8_t direction)
    {
        const Bytes blob = {1, 0, static_cast<uint8_t>(datapoint), static_cast<uint8_t>(datapoint >> 8),
                            3, 1};
        AddChannel(id, ValueBool, 1, direction, static_cast<uint32_t>(blob.size()), blob.data());
    }
};

TEST(BaosBacklog, APressAfterAnHourOfASilentServerLeavesWithinOneReadOfEachRange)
{
    const std::pair<uint16_t, uint32_t> cases[] = {{1, 1000}, {4, 1000}, {3, 200}};
    for (const auto& c : cases)
    {
        const uint16_t ranges = c.first;
        SCOPED_TRACE(std::to_string(ranges) + " ranges every " + std::to_string(c.second) + " ms");
        TcpPeer server;
        ASSERT_TRUE(server.Ok());
        CServerDevice device;
        device.AddChannels(ranges);
        ASSERT_EQ(device.GetRanges().size(), ranges);
        DeviceParams params;
        params.host = "127.0.0.1";
        params.port = server.Port();
        params.value = c.second;
        ASSERT_TRUE(device.Configure(&params));
        ASSERT_TRUE(device.Connect());
        ASSERT_TRUE(
            device_test::Tick(device, [&] { return device.GetState() == CAbstractDevice::StateOnline; }));

        const uint32_t start = device.Now();
        device_test::PassHeld(device, start, start + kHour, 20);
        ASSERT_TRUE(device.Press(1, nullptr));
        // Ahead of the write at most one read of each range, each dropped after 6000 ms.
        const uint32_t wait = ranges * (CAbstractBAOSTcpDevice::kReplyTimeout + 20) + 100;
        device_test::PassHeld(device, start + kHour, start + kHour + wait, 10);
        EXPECT_TRUE(device_test::PeerReceives(server, CServerDevice::WriteOfThePress()));
    }
}

// A server that answers every request 30 ms after it was sent, with 40 ranges read every
// 1000 ms: a pass of reads takes 1200 ms, longer than the period.
TEST(BaosBacklog, APressAfterAnHourOfASlowServerLeavesWithinOnePassOfReads)
{
    constexpr uint16_t kRanges = 40;
    constexpr uint32_t kAnswerMs = 30;
    struct CScripted : CServerDevice
    {
        CScripted()
        {
            transport = new knx_test::CScriptedTransport(this);
            m_transport = transport;
        }
        knx_test::CScriptedTransport* transport;
    } device;
    device.AddChannels(kRanges);
    device.SetPoll(1000);
    ASSERT_TRUE(device.Connect());
    uint32_t now = 1000;
    device.SetDeviceTime(now);
    device.transport->Up();

    // A read's answer: service 0x85 with no items (a count of 0 carries one byte more).
    const Bytes answer = {0x06, 0x20, 0xF0, 0x81, 0x00, 0x11, 0x04, 0x00, 0x00,
                          0x00, 0xF0, 0x85, 0x00, 0x01, 0x00, 0x00, 0x00};
    std::vector<uint32_t> answerAt; // device times of the answers due
    bool pressed = false;
    uint32_t pressedAt = 0;
    uint32_t writeLeftAt = 0;
    const Bytes write = CServerDevice::WriteOfThePress();
    while (writeLeftAt == 0 && now < 1000 + kHour + 60000)
    {
        now += 10;
        device.SetDeviceTime(now);
        while (!answerAt.empty() && answerAt.front() <= now)
        {
            answerAt.erase(answerAt.begin());
            device.transport->Deliver(answer);
        }
        if (!pressed && now >= 1000 + kHour)
        {
            ASSERT_TRUE(device.Press(1, nullptr));
            pressed = true;
            pressedAt = now;
        }
        device.Update();
        for (const Bytes& sent : device.transport->Take())
        {
            if (sent.size() > 10 + write.size() &&
                Bytes(sent.begin() + 10, sent.begin() + 10 + write.size()) == write)
                writeLeftAt = now;
            else
                answerAt.push_back(now + kAnswerMs);
        }
    }
    ASSERT_TRUE(pressed);
    ASSERT_NE(writeLeftAt, 0u) << "the write never left";
    EXPECT_LE(writeLeftAt - pressedAt, kRanges * kAnswerMs + 100);
}
} // namespace
