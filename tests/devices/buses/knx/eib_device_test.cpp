// The tunnelling link's state machine over a transport the test drives: connect, reads of the
// feedback groups, group writes with their sequence, acknowledgements, resends, the heartbeat and
// the faults of the server's side.
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include "devices/base/DeviceParams.h"
#include "devices/buses/knx/CemiFrame.h"
#include "devices/buses/knx/EIBTcpGateDevice.h"
#include "devices/buses/knx/EIBUdpDevice.h"
#include "devices/buses/knx/KnxNetIpFrame.h"
#include "support/NetIpFrames.h"
#include "support/ScriptedLink.h"

namespace
{
using namespace knx_test;
using namespace KnxNetIp;
// Named here: the enumerator KnxNetIp::Frame would make the name ambiguous.
using knx_test::Frame;

// Test driver: the scripted UDP tunnelling device, plus a way to set the two link timings through
// the same parameter block the driver's configuration reads.
class CTestUdpDevice : public CScriptedDevice<CEIBUdpDevice>
{
public:
    // params.value carries the reconnect wait and params.second carries the pause after an
    // acknowledgement, both in milliseconds. SetLink(5000, 0) makes a refused connect wait 5000
    // ms, and SetLink(0, 200) holds the next queued frame 200 ms after an acknowledgement, as the
    // EIBDeviceLink tests below check.
    void SetLink(uint32_t reconnectWait, uint32_t pause)
    {
        DeviceParams params;
        params.value = reconnectWait;
        params.second = pause;
        ConfigureLink(&params);
    }
};

// A channel blob: action, subtype, group main/middle/sub, then the initial value.
Bytes Blob(uint8_t action, uint8_t subtype, uint8_t main, uint8_t middle, uint8_t sub, Bytes value)
{
    // The five header bytes come first and the value bytes follow unchanged, e.g. Blob(1, 0, 1, 2,
    // 3, {0}) gives {1, 0, 1, 2, 3, 0}, six bytes.
    Bytes blob{action, subtype, main, middle, sub};
    blob.insert(blob.end(), value.begin(), value.end());
    return blob;
}

// Channel 7, individual address 1.1.100.
Bytes ConnectOk(uint8_t channel = 7)
{
    return Frame(ConnectResponse,
                 {channel, 0x00, 0x08, 0x01, 0x7F, 0, 0, 1, 0x0E, 0x57, 0x04, 0x04, 0x11, 0x64});
}

Bytes Ack(uint8_t sequence, uint8_t channel = 7)
{
    // Connection header only: structure length 4, channel, the sequence being acknowledged, and
    // status 0.
    return Frame(TunnellingAck, {0x04, channel, sequence, 0x00});
}

// A group telegram from the bus as the server hands it on.
Bytes Telegram(uint8_t sequence, uint8_t sourceHigh, uint8_t sourceLow, uint8_t main, uint8_t middle,
               uint8_t sub, Bytes data, uint8_t apciLow = 0x80)
{
    // The connection header is fixed to channel 7, followed by a cEMI frame: message code 0x29, no
    // additional info, control bytes BC E0, source, then destination. For the destination, the
    // main group goes in the top five bits and the middle group in the low three, so 1/2/4 gives
    // 1<<3|2 = 0x0A and then 0x04. After that come the data length byte and TPCI 0.
    Bytes body{0x04,
               7,
               sequence,
               0x00,
               0x29,
               0x00,
               0xBC,
               0xE0,
               sourceHigh,
               sourceLow,
               static_cast<uint8_t>(main << 3 | middle),
               sub,
               static_cast<uint8_t>(data.size()),
               0x00};
    // data[0] stands for the APCI byte itself. With one byte, its low six bits go into the APCI
    // (apciLow 0x80 with {0x01} gives 0x81). With more bytes, the APCI is just apciLow and the
    // rest follow, so {0x00, 0x0C, 0x33} gives length 3 and 80 0C 33. Empty data ends the frame
    // after the TPCI.
    if (!data.empty())
    {
        body.push_back(static_cast<uint8_t>(apciLow | (data.size() == 1 ? data[0] & 0x3F : 0)));
        body.insert(body.end(), data.begin() + 1, data.end());
    }
    return Frame(TunnellingRequest, body);
}

// The service type is bytes 2–3 of the 6-byte header. Anything shorter yields 0, which matches no
// service, so a check against it fails instead of reading past the end.
uint16_t ServiceOf(const Bytes& frame)
{
    return frame.size() >= 6 ? static_cast<uint16_t>(frame[2] << 8 | frame[3]) : 0;
}

// The cEMI part of a tunnelling request the panel sent.
Bytes CemiOf(const Bytes& frame)
{
    // The cEMI frame starts after the 6-byte header and the 4-byte connection header, at offset
    // 10. A frame of 10 bytes or fewer yields an empty result.
    return frame.size() > 10 ? Bytes(frame.begin() + 10, frame.end()) : Bytes{};
}

class EIBDevice : public ::testing::Test
{
protected:
    void SetUp() override { device = std::make_unique<CTestUdpDevice>(); }

    // Direction 0 makes a feedback channel. The tests pass 2 for a send-only channel, which is
    // never read at connect and never posted.
    void AddChannel(uint32_t id, uint8_t type, const Bytes& blob, uint8_t direction = 0)
    {
        ASSERT_TRUE(
            device->AddChannel(id, type, 1, direction, static_cast<uint32_t>(blob.size()), blob.data()));
    }

    // Connects and answers the connect request; returns with the queue of group reads waiting.
    void Connect()
    {
        ASSERT_TRUE(device->Connect());
        // Nothing goes out until the transport reports up. Only then is the single connect request
        // sent.
        device->transport->Up();
        auto sent = device->transport->Take();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(ServiceOf(sent[0]), ConnectRequest);
        device->transport->Deliver(ConnectOk());
        ASSERT_EQ(device->GetState(), CAbstractDevice::StateOnline);
    }

    // Pumps once and acknowledges every tunnelling request sent; returns them.
    std::vector<Bytes> PumpAndAck()
    {
        // Each Update sends at most one tunnelling request here, and the next one waits for the
        // acknowledgement delivered below.
        device->Update();
        auto sent = device->transport->Take();
        for (const Bytes& frame : sent)
        {
            // frame[8] is the sequence counter: 6-byte header, connection header length, channel,
            // then sequence.
            if (ServiceOf(frame) == TunnellingRequest)
                device->transport->Deliver(Ack(frame[8]));
        }
        return sent;
    }

    std::unique_ptr<CTestUdpDevice> device;
};

TEST_F(EIBDevice, ConnectRequestCarriesTheLocalEndpoint)
{
    ASSERT_TRUE(device->Connect());
    EXPECT_EQ(device->GetState(), CAbstractDevice::StateConnecting);
    EXPECT_TRUE(device->transport->sent.empty());
    device->transport->Up();
    auto sent = device->transport->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0x06, 0x10, 0x02, 0x05, 0x00, 0x1A, 0x08, 0x01, 0x7F, 0x00, 0x00, 0x01, 0xC3,
                              0x50, 0x08, 0x01, 0x7F, 0x00, 0x00, 0x01, 0xC3, 0x50, 0x04, 0x04, 0x02, 0x00}));
    // A truncated response is ignored; the full one brings the link online.
    Bytes truncated = ConnectOk();
    // Two bytes are cut and the total length byte is corrected, so the frame is well formed but
    // its body is too short for a connect response.
    truncated.resize(truncated.size() - 2);
    truncated[5] = static_cast<uint8_t>(truncated.size());
    device->transport->Deliver(truncated);
    EXPECT_EQ(device->GetState(), CAbstractDevice::StateConnecting);
    device->transport->Deliver(ConnectOk());
    EXPECT_EQ(device->GetState(), CAbstractDevice::StateOnline);
    // The channel id is taken from the first body byte of the accepted response.
    EXPECT_EQ(device->GetChannelId(), 7);
}

TEST_F(EIBDevice, ConnectReadsEachFeedbackGroupOnceAndUpdatesOnlyFeedbackChannels)
{
    // Two channels on 1/2/3, one of them send-only; one on 1/2/4 with a 2-byte float.
    AddChannel(1, ValueBool, Blob(1, 0, 1, 2, 3, {0}));
    // Send-only, but 1/2/3 is still a feedback group through channel 1. Shared groups are counted
    // once.
    AddChannel(2, ValueBool, Blob(1, 0, 1, 2, 3, {0}), 2);
    AddChannel(3, ValueKnxFloat16, Blob(3, 0, 1, 2, 4, {0, 0, 0, 0}));
    // Too short for a group address: refused; without a value: dropped.
    EXPECT_FALSE(device->AddChannel(4, ValueBool, 1, 0, 4, Bytes{1, 0, 1, 2}.data()));
    // Six bytes give only one value byte for a 16-bit value. The call succeeds, yet 1/2/5 does not
    // join the feedback groups, so the count stays 2.
    EXPECT_TRUE(device->AddChannel(5, ValueInt16, 1, 0, 6, Bytes{1, 0, 1, 2, 5, 0}.data()));
    EXPECT_EQ(device->GetFeedbackGroupCount(), 2u);
    Connect();

    auto sent = PumpAndAck();
    ASSERT_EQ(sent.size(), 1u);
    // Group value read of 1/2/3 from 1.1.100, sequence 0.
    EXPECT_EQ(sent[0][8], 0);
    // An L_Data request (0x11) with control 8C E0, source 0x1164, destination 0x0A03 (1/2/3),
    // length 1, TPCI 0 and APCI 0x00, which is a group read.
    EXPECT_EQ(CemiOf(sent[0]), (Bytes{0x11, 0x00, 0x8C, 0xE0, 0x11, 0x64, 0x0A, 0x03, 0x01, 0x00, 0x00}));
    sent = PumpAndAck();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][8], 1);
    // Offset 17 is the destination's sub group (cEMI offset 10 + 7): the second read goes to
    // 1/2/4.
    EXPECT_EQ(sent[0][17], 0x04);
    EXPECT_TRUE(PumpAndAck().empty());

    // The group bit 1 for 1/2/3 posts only channel 1; send-only channel 2 gets nothing.
    device->transport->Deliver(Telegram(0, 0x11, 0x05, 1, 2, 3, {0x01}));
    // 0x0C33 as a 2-byte float has exponent 1 and mantissa 0x433 = 1075, so 0.01 × 1075 × 2 =
    // 21.5.
    device->transport->Deliver(Telegram(1, 0x11, 0x05, 1, 2, 4, {0x00, 0x0C, 0x33}));
    // The same value again posts nothing.
    device->transport->Deliver(Telegram(2, 0x11, 0x05, 1, 2, 4, {0x00, 0x0C, 0x33}));
    device->Update();
    EXPECT_EQ(device->sink.Calls(),
              (std::vector<std::string>{"SetItemValue(1, 1)", "SetItemValue(3, 21.5)"}));
    // Every telegram is acknowledged with its own sequence.
    sent = device->transport->Take();
    ASSERT_EQ(sent.size(), 3u);
    for (uint8_t i = 0; i < 3; ++i)
        EXPECT_EQ(sent[i], (Bytes{0x06, 0x10, 0x04, 0x21, 0x00, 0x0A, 0x04, 0x07, i, 0x00}));
}

TEST_F(EIBDevice, TelegramsThatMustNotChangeChannelsAreStillAcknowledged)
{
    AddChannel(1, ValueKnxFloat16, Blob(3, 0, 1, 2, 4, {0, 0, 0, 0}));
    Connect();
    PumpAndAck();
    // From the panel's own address, a group read, a wrong data length, and a cEMI frame whose
    // data length runs past the frame.
    device->transport->Deliver(Telegram(0, 0x11, 0x64, 1, 2, 4, {0x00, 0x0C, 0x33}));
    // apciLow 0 with data 0 makes APCI 0x00, a group read, which carries no value.
    device->transport->Deliver(Telegram(1, 0x11, 0x05, 1, 2, 4, {0x00}, 0x00));
    // A 2-byte float needs length 3 (APCI plus two bytes); this carries length 2.
    device->transport->Deliver(Telegram(2, 0x11, 0x05, 1, 2, 4, {0x00, 0x0C}));
    Bytes overlong = Telegram(3, 0x11, 0x05, 1, 2, 4, {0x00, 0x0C, 0x33});
    // Offset 18 is the cEMI data length byte (10 + 8). A value of 15 claims far more bytes than
    // the frame holds.
    overlong[18] = 0x0F;
    device->transport->Deliver(overlong);
    device->Update();
    EXPECT_EQ(device->sink.Count(), 0u);
    auto sent = device->transport->Take();
    ASSERT_EQ(sent.size(), 4u);
    for (uint8_t i = 0; i < 4; ++i)
        EXPECT_EQ(sent[i][8], i);
}

TEST_F(EIBDevice, GroupWritesTakeTheSequenceInTurnAndWrap)
{
    // Action 3 with subtype 3 is the percent write. Direction 2 leaves no feedback read to disturb
    // the sequence.
    AddChannel(1, ValueUInt8, Blob(3, 3, 1, 2, 5, {0}), 2);
    Connect();
    // 257 writes take the sequence from 0 through 255 and back to 0. The cast below makes i = 256
    // compare as 0.
    for (int i = 0; i < 257; ++i)
    {
        std::unique_ptr<CNerulanValue> value(CNerulanValue::NewInt(100));
        ASSERT_TRUE(device->SetValue(1, value.get()));
        auto sent = PumpAndAck();
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0][8], static_cast<uint8_t>(i));
        // Percent 100 goes out as 0xFF.
        ASSERT_EQ(CemiOf(sent[0]),
                  (Bytes{0x11, 0x00, 0x8C, 0xE0, 0x11, 0x64, 0x0A, 0x05, 0x02, 0x00, 0x80, 0xFF}));
    }
    // Press is not this channel's action; no value for SetValue writes nothing.
    EXPECT_FALSE(device->Press(1, nullptr));
    EXPECT_FALSE(device->SetValue(1, nullptr));
    EXPECT_FALSE(device->SetValue(9, nullptr));
}

TEST_F(EIBDevice, ToggleChannelSendsTheInverseOfItsStoredBit)
{
    // Subtype 17 is the toggle. The stored bit starts at 0, so each press writes its inverse and
    // then stores that.
    AddChannel(1, ValueBool, Blob(1, 17, 1, 2, 3, {0}), 2);
    Connect();
    ASSERT_TRUE(device->Press(1, nullptr));
    auto sent = PumpAndAck();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(CemiOf(sent[0]).back(), 0x81);
    ASSERT_TRUE(device->Press(1, nullptr));
    sent = PumpAndAck();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(CemiOf(sent[0]).back(), 0x80);
}

TEST_F(EIBDevice, WritesWhileOfflineAreRefused)
{
    AddChannel(1, ValueBool, Blob(1, 0, 1, 2, 3, {1}), 2);
    // Press is accepted while offline. After connect, though, nothing is sent; with direction 2
    // there is no feedback read either, so the pump would show the press if it had been kept.
    EXPECT_TRUE(device->Press(1, nullptr));
    Connect();
    EXPECT_TRUE(PumpAndAck().empty());
}

TEST_F(EIBDevice, UnacknowledgedHeadGoesOnceMoreThenTheLinkConnectsAnew)
{
    AddChannel(1, ValueBool, Blob(1, 0, 1, 2, 3, {1}), 2);
    Connect();
    ASSERT_TRUE(device->Press(1, nullptr));
    device->Update();
    auto sent = device->transport->Take();
    ASSERT_EQ(sent.size(), 1u);
    // An acknowledgement of another sequence leaves the head in place.
    device->transport->Deliver(Ack(5));
    // At 990 ms nothing has timed out; after 1010 ms it has. The acknowledgement time-out lies
    // between those.
    device->Advance(990);
    device->Update();
    EXPECT_TRUE(device->transport->Take().empty());
    device->Advance(20);
    // The first Update after the time-out only marks the head for resending. The second Update
    // sends it, byte for byte the same frame with the same sequence.
    device->Update(); // time-out: ready to resend
    device->Update();
    auto resent = device->transport->Take();
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(resent[0], sent[0]);
    device->Advance(1020);
    device->Update();
    // The second time-out drops the head and ends the tunnel: the old one is disconnected
    // before the new one is asked for.
    EXPECT_EQ(device->GetState(), CAbstractDevice::StateIdle);
    device->Update();
    sent = device->transport->Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(ServiceOf(sent[0]), DisconnectRequest);
    // In a disconnect request the channel id is the first body byte, offset 6.
    EXPECT_EQ(sent[0][6], 7);
    EXPECT_EQ(ServiceOf(sent[1]), ConnectRequest);
    // The new tunnel starts with an empty queue and sequence 0.
    device->transport->Deliver(ConnectOk(9));
    ASSERT_TRUE(device->Press(1, nullptr));
    sent = PumpAndAck();
    ASSERT_EQ(sent.size(), 1u);
    // Offset 7 is the channel from the new response (9), and offset 8 is the sequence, starting
    // again at 0.
    EXPECT_EQ(sent[0][7], 9);
    EXPECT_EQ(sent[0][8], 0);
    EXPECT_TRUE(PumpAndAck().empty());
}

TEST(EIBDeviceLink, PauseAfterAcknowledgementHoldsTheNextFrame)
{
    CTestUdpDevice device;
    device.SetLink(0, 200);
    Bytes blob = Blob(1, 0, 1, 2, 3, {1});
    ASSERT_TRUE(device.AddChannel(1, ValueBool, 1, 2, static_cast<uint32_t>(blob.size()), blob.data()));
    device.Connect();
    device.transport->Up();
    device.transport->Deliver(ConnectOk());
    // Drops the connect request. Neither channel is a feedback channel, so nothing else is queued.
    device.transport->Take();
    device.Press(1, nullptr);
    device.Press(1, nullptr);
    device.Update();
    ASSERT_EQ(device.transport->Take().size(), 1u);
    device.transport->Deliver(Ack(0));
    // Queue state after the acknowledgement while the 200 ms pause runs.
    EXPECT_EQ(device.GetQueueState(), 4);
    // 190 ms into the pause both Updates send nothing; at 210 ms the second press goes.
    device.Advance(190);
    device.Update();
    device.Update();
    EXPECT_TRUE(device.transport->Take().empty());
    device.Advance(20);
    device.Update();
    device.Update();
    EXPECT_EQ(device.transport->Take().size(), 1u);
}

TEST(EIBDeviceLink, RefusedConnectWaitsTheReconnectWait)
{
    CTestUdpDevice device;
    device.SetLink(5000, 0);
    device.Connect();
    device.transport->Up();
    // Body is channel 0 with status 0x24, a refusal with no channel.
    device.transport->Deliver(Frame(ConnectResponse, {0x00, 0x24}));
    EXPECT_EQ(device.GetState(), CAbstractEIBDevice::StateWaitingToReconnect);
    // Still waiting at 4990 ms; at 5010 ms the 5000 ms wait has passed and the link is idle, ready
    // to connect again.
    device.Advance(4990);
    device.Update();
    EXPECT_EQ(device.GetState(), CAbstractEIBDevice::StateWaitingToReconnect);
    device.Advance(20);
    device.Update();
    EXPECT_EQ(device.GetState(), CAbstractDevice::StateIdle);
}

TEST_F(EIBDevice, HeartbeatAndItsFailures)
{
    Connect();
    // The heartbeat is due between 59990 and 60010 ms after going online.
    device->Advance(59990);
    device->Update();
    EXPECT_TRUE(device->transport->Take().empty());
    device->Advance(20);
    device->Update();
    auto sent = device->transport->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0x06, 0x10, 0x02, 0x07, 0x00, 0x10, 0x07, 0x00, 0x08, 0x01, 0x7F, 0x00, 0x00,
                              0x01, 0xC3, 0x50}));
    // Status 0 answers the heartbeat, so 20 s later the link is still online.
    device->transport->Deliver(Frame(ConnectionStateResponse, {0x07, 0x00}));
    device->Advance(20000);
    device->Update();
    EXPECT_EQ(device->GetState(), CAbstractDevice::StateOnline);

    // Unanswered for more than 10 s: the tunnel is lost.
    device->Advance(40020);
    device->Update();
    ASSERT_EQ(device->transport->Take().size(), 1u);
    device->Advance(10020);
    device->Update();
    EXPECT_EQ(device->GetState(), CAbstractDevice::StateIdle);

    // A server that no longer knows the channel answers with an error: connect anew.
    device->Update();
    device->transport->Deliver(ConnectOk());
    device->Advance(60020);
    device->Update();
    device->transport->Deliver(Frame(ConnectionStateResponse, {0x07, 0x21}));
    EXPECT_EQ(device->GetState(), CAbstractDevice::StateIdle);
}

TEST_F(EIBDevice, ServerDisconnectIsConfirmedAndTheLinkConnectsAnew)
{
    Connect();
    device->transport->Take();
    // Channel 5 is not this tunnel's channel, so the request is ignored and the link stays online.
    device->transport->Deliver(Frame(DisconnectRequest, {0x05, 0x00, 0x08, 0x01, 0x7F, 0, 0, 1, 0x0E, 0x57}));
    EXPECT_EQ(device->GetState(), CAbstractDevice::StateOnline);
    device->transport->Deliver(Frame(DisconnectRequest, {0x07, 0x00, 0x08, 0x01, 0x7F, 0, 0, 1, 0x0E, 0x57}));
    EXPECT_EQ(device->GetState(), CAbstractDevice::StateIdle);
    auto sent = device->transport->Take();
    ASSERT_EQ(sent.size(), 1u);
    // The disconnect response (0x020A, 8 bytes) confirms channel 7 with status 0.
    EXPECT_EQ(sent[0], (Bytes{0x06, 0x10, 0x02, 0x0A, 0x00, 0x08, 0x07, 0x00}));
}

TEST_F(EIBDevice, DatagramsNeverJoin)
{
    AddChannel(1, ValueKnxFloat16, Blob(3, 0, 1, 2, 4, {0, 0, 0, 0}));
    Connect();
    Bytes telegram = Telegram(0, 0x11, 0x05, 1, 2, 4, {0x00, 0x0C, 0x33});
    // Over UDP each datagram is parsed on its own. Both pieces are dropped, and only the whole
    // frame below posts a value.
    device->transport->Deliver(Bytes(telegram.begin(), telegram.begin() + 12));
    device->transport->Deliver(Bytes(telegram.begin() + 12, telegram.end()));
    device->Update();
    EXPECT_EQ(device->sink.Count(), 0u);
    device->transport->Deliver(telegram);
    device->Update();
    EXPECT_EQ(device->sink.Count(), 1u);
}

TEST_F(EIBDevice, DisconnectWaitsForTheAnswer)
{
    Connect();
    device->transport->Take();
    std::thread server(
        [this]
        {
            // The response arrives while Disconnect is blocked waiting for it. Disconnect returns
            // once it is taken, leaving the link idle.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Straight to the device, as its transport thread would: the test's clock is not pinned
            // from this thread.
            Bytes response = Frame(DisconnectResponse, {0x07, 0x00});
            device->OnReceive(response.data(), static_cast<uint32_t>(response.size()));
        });
    device->Disconnect();
    server.join();
    auto sent = device->transport->Take();
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(ServiceOf(sent[0]), DisconnectRequest);
    EXPECT_EQ(device->GetState(), CAbstractDevice::StateIdle);
}

TEST(EIBDeviceLink, DisconnectsOfUnansweringServersWaitAtOnce)
{
    CTestUdpDevice first, second;
    for (CTestUdpDevice* device : {&first, &second})
    {
        device->Connect();
        device->transport->Up();
        device->transport->Deliver(ConnectOk());
    }
    // At a stop every device disconnects at once: each waits the whole wait, together one wait.
    uint32_t start = platform::ClockMs();
    std::thread other([&second] { second.Disconnect(); });
    first.Disconnect();
    other.join();
    uint32_t waited = platform::ClockMs() - start;
    EXPECT_GE(waited, CAbstractEIBDevice::kDisconnectWait);
    EXPECT_LE(waited, CAbstractEIBDevice::kDisconnectWait + 1000);
    EXPECT_EQ(first.GetState(), CAbstractEIBDevice::StateWaitingToReconnect);
    EXPECT_EQ(second.GetState(), CAbstractEIBDevice::StateWaitingToReconnect);
}

TEST(EIBTcpGate, IdleLinkIsClosedThenOpenedAnew)
{
    CScriptedDevice<CEIBTcpGateDevice> device;
    device.transport->Up();
    device.transport->Take();
    // With no Connect called, the first Update closes the open link and goes idle. The next Update
    // asks the transport to connect again.
    device.Update();
    EXPECT_EQ(device.transport->closes, 1);
    EXPECT_EQ(device.GetState(), CAbstractDevice::StateIdle);
    device.Update();
    EXPECT_EQ(device.GetState(), CAbstractDevice::StateConnecting);
    EXPECT_EQ(device.transport->GetLinkState(), CAbstractTransport::LinkConnectRequested);
    device.transport->Up();
    auto sent = device.transport->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ServiceOf(sent[0]), ConnectRequest);
    // Frames split across TCP segments join.
    Bytes ok = ConnectOk();
    // Over TCP the stream joins the 9-byte piece with the rest, so one whole response brings the
    // link online.
    device.transport->Deliver(Bytes(ok.begin(), ok.begin() + 9));
    device.transport->Deliver(Bytes(ok.begin() + 9, ok.end()));
    EXPECT_EQ(device.GetState(), CAbstractDevice::StateOnline);
}
} // namespace

namespace
{
TEST(EIBDeviceLink, SocketClosedByItsTransportIsOpenedAgain)
{
    knx_test::CScriptedDevice<CEIBUdpDevice> device;
    device.transport->Up();
    // The transport itself closes the socket it just opened. The device is idle, and the next
    // Update requests the link again.
    device.transport->Close();
    device.transport->Take();
    ASSERT_EQ(device.GetState(), CAbstractDevice::StateIdle);
    device.Update();
    EXPECT_EQ(device.GetState(), CAbstractDevice::StateConnecting);
    EXPECT_EQ(device.transport->GetLinkState(), CAbstractTransport::LinkConnectRequested);
    device.transport->Up();
    auto sent = device.transport->Take();
    ASSERT_EQ(sent.size(), 1u);
    // Byte 3 is the low byte of the service, 0x05 of ConnectRequest (0x0205).
    EXPECT_EQ(sent[0][3], 0x05);
}
} // namespace
