// The tunnelling link against what a careless network or a strict server does: a tunnel given up
// is ended before the next, strangers and other tunnels are not listened to, a repeated telegram
// is applied once, and each stop waits for the server's goodbye.
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include "devices/base/DeviceParams.h"
#include "devices/buses/knx/EIBUdpDevice.h"
#include "devices/buses/knx/KnxNetIpFrame.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/HeldClock.h"
#include "devices/support/RecordingSink.h"
#include "platform/Clock.h"
#include "support/NetIpFrames.h"
#include "support/ScriptedLink.h"
#include "support/UdpPeer.h"

namespace
{
using namespace KnxNetIp;
using knx_test::Bytes;
using knx_test::CScriptedTransport;
using knx_test::Frame;

// A channel blob: action, subtype, group main/middle/sub, then the initial value.
Bytes Blob(uint8_t action, uint8_t subtype, uint8_t main, uint8_t middle, uint8_t sub, Bytes value)
{
    Bytes blob{action, subtype, main, middle, sub};
    blob.insert(blob.end(), value.begin(), value.end());
    return blob;
}

// A connect response for `channel`, individual address 1.1.100, data endpoint 127.0.0.1:port.
Bytes ConnectOk(uint8_t channel, uint16_t dataPort = 3671)
{
    return Frame(ConnectResponse,
                 {channel, 0x00, 0x08, 0x01, 0x7F, 0, 0, 1, static_cast<uint8_t>(dataPort >> 8),
                  static_cast<uint8_t>(dataPort), 0x04, 0x04, 0x11, 0x64});
}

// A one-bit group write (value 0 or 1) from 1.1.5 to 1/2/3 on `channel`.
Bytes BitTelegram(uint8_t channel, uint8_t sequence, uint8_t bit)
{
    return Frame(TunnellingRequest,
                 {0x04, channel, sequence, 0x00, 0x29, 0x00, 0xBC, 0xE0, 0x11, 0x05,
                  static_cast<uint8_t>(1 << 3 | 2), 3, 0x01, 0x00, static_cast<uint8_t>(0x80 | bit)});
}

uint16_t ServiceOf(const Bytes& frame)
{
    return frame.size() >= 6 ? static_cast<uint16_t>(frame[2] << 8 | frame[3]) : 0;
}

// The UDP tunnelling driver on a transport the test drives, with a held clock and its feedback
// drained into a recording sink.
class CSinkUdpDevice : public device_test::CHeldClock<CEIBUdpDevice>
{
public:
    CSinkUdpDevice()
    {
        transport = new CScriptedTransport(this);
        m_transport = transport;
        SetDeviceTime(1000);
    }
    ~CSinkUdpDevice() override { DeleteTransport(); }
    CScriptedTransport* transport;
};

class EIBReview : public ::testing::Test
{
protected:
    void SetUp() override { device.SetDialogSystem(&sink); }
    void AddToggle(uint32_t id)
    {
        // Press channel on 1/2/3, toggle subtype, initial value 0.
        Bytes blob = Blob(1, 17, 1, 2, 3, {0});
        ASSERT_TRUE(device.AddChannel(id, ValueBool, 1, 0, static_cast<uint32_t>(blob.size()), blob.data()));
    }
    void Connect(uint8_t channel = 7)
    {
        ASSERT_TRUE(device.Connect());
        device.transport->Up();
        device.transport->Take();
        device.transport->Deliver(ConnectOk(channel));
        ASSERT_EQ(device.GetState(), CAbstractDevice::StateOnline);
    }

    device_test::CRecordingSink sink;
    CSinkUdpDevice device;
};

// A server with a single tunnel refuses a second connect (0x24) while it holds the first. When
// two frames go unacknowledged the panel ends the old tunnel first, so the new one is granted at
// once, not after the two-minute reconnect wait.
TEST_F(EIBReview, ATunnelGivenUpIsEndedBeforeTheNextIsAskedFor)
{
    AddToggle(1);
    Connect(7);
    bool held = true;
    uint8_t channel = 7;
    std::vector<uint16_t> services;
    // The server's side: it never acknowledges a tunnelling request.
    auto serve = [&]
    {
        for (const Bytes& frame : device.transport->Take())
        {
            services.push_back(ServiceOf(frame));
            if (ServiceOf(frame) == DisconnectRequest && held && frame.size() > 6 && frame[6] == channel)
            {
                held = false;
                device.transport->Deliver(Frame(DisconnectResponse, {channel, 0x00}));
            }
            else if (ServiceOf(frame) == ConnectRequest)
            {
                if (held)
                    device.transport->Deliver(Frame(ConnectResponse, {0x00, 0x24}));
                else
                {
                    held = true;
                    channel = 8;
                    device.transport->Deliver(ConnectOk(channel));
                }
            }
        }
    };
    ASSERT_TRUE(device.Press(1, nullptr));
    device.Update(); // sent
    serve();
    device.Advance(CAbstractEIBDevice::kAckTimeout + 1);
    device.Update(); // time-out
    device.Update(); // sent again
    serve();
    device.Advance(CAbstractEIBDevice::kAckTimeout + 1);
    device.Update(); // given up
    serve();
    for (int tick = 0; tick < 5 && device.GetState() != CAbstractDevice::StateOnline; ++tick)
    {
        device.Update();
        serve();
    }
    EXPECT_EQ(device.GetState(), CAbstractDevice::StateOnline);
    EXPECT_EQ(device.GetChannelId(), 8);
    const std::vector<uint16_t> wanted{TunnellingRequest, TunnellingRequest, DisconnectRequest,
                                       ConnectRequest};
    EXPECT_EQ(services, wanted);
}

// Telegrams and acknowledgements that carry another tunnel's channel id are not this panel's:
// not applied, not acknowledged, and they release no queued frame.
TEST_F(EIBReview, FramesOfAnotherTunnelAreIgnored)
{
    AddToggle(1);
    Connect(7);
    device.transport->Take();
    device.transport->Deliver(BitTelegram(9, 0, 1));
    ASSERT_TRUE(device.Press(1, nullptr));
    device.Update();
    std::vector<Bytes> sent = device.transport->Take();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(ServiceOf(sent[0]), TunnellingRequest);
    // The acknowledgement of the same sequence for tunnel 9 leaves the head waiting: it goes
    // again after the time-out.
    device.transport->Deliver(Frame(TunnellingAck, {0x04, 9, sent[0][8], 0x00}));
    EXPECT_TRUE(device.transport->Take().empty());
    device.Advance(CAbstractEIBDevice::kAckTimeout + 1);
    device.Update();
    device.Update();
    std::vector<Bytes> again = device.transport->Take();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], sent[0]);
    EXPECT_EQ(sink.Count(), 0u) << sink.Text();
}

// A server whose acknowledgement was lost repeats the telegram with the same sequence: it is
// acknowledged again but applied once, so a toggle the panel flipped since is not flipped back.
TEST_F(EIBReview, ARepeatedTelegramIsAcknowledgedButAppliedOnce)
{
    AddToggle(1);
    Connect(7);
    device.transport->Take();
    device.transport->Deliver(BitTelegram(7, 0, 1));
    device.Update();
    EXPECT_EQ(sink.Calls(), (std::vector<std::string>{"SetItemValue(1, 1)"}));
    // The panel toggles the bit to 0 (its own write is not fed back), then the repeat comes.
    ASSERT_TRUE(device.Press(1, nullptr));
    device.transport->Deliver(BitTelegram(7, 0, 1));
    device.Update();
    // A new telegram (the next sequence) with the same bit is applied.
    device.transport->Deliver(BitTelegram(7, 1, 0));
    device.transport->Deliver(BitTelegram(7, 2, 1));
    device.Update();
    EXPECT_EQ(sink.Calls(), (std::vector<std::string>{"SetItemValue(1, 1)", "SetItemValue(1, 1)"}))
        << sink.Text();
    int acks = 0;
    for (const Bytes& frame : device.transport->Take())
        acks += ServiceOf(frame) == TunnellingAck;
    EXPECT_EQ(acks, 4);
}

// Each stop waits for the server's goodbye on its own: a second stop in the same run waits as
// long as the first, and returns once the answer is in.
TEST_F(EIBReview, EveryDisconnectWaitsForItsAnswer)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        CSinkUdpDevice unanswered;
        unanswered.Connect();
        unanswered.transport->Up();
        unanswered.transport->Deliver(ConnectOk(7));
        ASSERT_EQ(unanswered.GetState(), CAbstractDevice::StateOnline);
        const uint32_t start = platform::ClockMs();
        unanswered.Disconnect();
        EXPECT_GE(platform::ClockMs() - start, CAbstractEIBDevice::kDisconnectWait);
        EXPECT_EQ(unanswered.GetState(), CAbstractEIBDevice::StateWaitingToReconnect);

        // A server that answers after a while: Disconnect returns with the answer taken.
        CSinkUdpDevice answered;
        answered.Connect();
        answered.transport->Up();
        answered.transport->Deliver(ConnectOk(7));
        std::thread server(
            [&answered]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                Bytes response = Frame(DisconnectResponse, {0x07, 0x00});
                answered.OnReceive(response.data(), static_cast<uint32_t>(response.size()));
            });
        answered.Disconnect();
        server.join();
        EXPECT_EQ(answered.GetState(), CAbstractDevice::StateIdle);
    }
}

// Over a real socket: datagrams from a host that is not the server (a telegram with the right
// channel id, a disconnect request) change nothing; the server's own telegram still does.
TEST(EIBReviewUdp, OnlyTheServerIsListenedTo)
{
    UdpPeer server;
    UdpPeer stranger;
    ASSERT_TRUE(server.Ok());
    ASSERT_TRUE(stranger.Ok());
    device_test::CRecordingSink sink;
    device_test::CHeldClock<CEIBUdpDevice> device;
    device.SetDialogSystem(&sink);
    Bytes blob = Blob(1, 17, 1, 2, 3, {0});
    ASSERT_TRUE(device.AddChannel(1, ValueBool, 1, 0, static_cast<uint32_t>(blob.size()), blob.data()));
    DeviceParams params;
    params.host = "127.0.0.1";
    params.port = server.Port();
    ASSERT_TRUE(device.Configure(&params));
    device.EndChannels();
    ASSERT_TRUE(device.Connect());
    ASSERT_TRUE(device_test::Tick(device, [&] { return server.ChunkCount() >= 1; }));
    ASSERT_TRUE(server.Answer(ConnectOk(7, server.Port())));
    ASSERT_TRUE(device_test::Tick(device, [&] { return device.GetState() == CAbstractDevice::StateOnline; }));
    const uint16_t panel = device.GetTransport()->GetLocalPort();

    ASSERT_TRUE(stranger.SendTo(panel, BitTelegram(7, 3, 1)));
    ASSERT_TRUE(stranger.SendTo(panel, Frame(DisconnectRequest, {7, 0x00, 0x08, 0x01, 0x7F, 0, 0, 1, 0, 1})));
    // The server's telegrams come after the stranger's datagrams; its last one is the barrier.
    ASSERT_TRUE(server.SendTo(panel, BitTelegram(7, 0, 1)));
    ASSERT_TRUE(server.SendTo(panel, BitTelegram(7, 1, 0)));
    ASSERT_TRUE(device_test::Tick(device, [&] { return sink.Holds("SetItemValue(1, 0)"); })) << sink.Text();
    EXPECT_EQ(sink.Calls(), (std::vector<std::string>{"SetItemValue(1, 1)", "SetItemValue(1, 0)"}));
    EXPECT_EQ(device.GetState(), CAbstractDevice::StateOnline);
    EXPECT_EQ(stranger.ChunkCount(), 0u);
}
} // namespace
