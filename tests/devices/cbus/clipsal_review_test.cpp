// Both C-Bus drivers judged by what the interface receives: long reads, the measurement and
// application-data packets, group-less gateway addresses and send-only channels.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/NerulanValue.h"
#include "devices/base/DeviceParams.h"
#include "devices/buses/cbus/ClipsalDevice.h"
#include "devices/buses/cbus/ClipsalGateDevice.h"
#include "devices/support/ByteText.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/HeldClock.h"
#include "devices/support/RecordingSink.h"
#include "support/TcpPeer.h"

namespace
{
using device_test::Text;

// Serial-interface channel blob without a path: unit, command type, application, group,
// command, data length, data.
std::vector<uint8_t> SerialBlob(uint8_t commandType, uint8_t application, uint8_t group, uint8_t command,
                                std::vector<uint8_t> data = {0})
{
    std::vector<uint8_t> blob = {
        0, 0, commandType, application, group, command, static_cast<uint8_t>(data.size() - 1)};
    blob.insert(blob.end(), data.begin(), data.end());
    return blob;
}

// Gateway channel blob: network, command type, application, group, command, data length, data.
std::vector<uint8_t> GateBlob(uint8_t network, uint8_t commandType, uint8_t application, uint8_t group,
                              uint8_t command, std::vector<uint8_t> data = {0})
{
    std::vector<uint8_t> blob = {network, commandType, application,
                                 group,   command,     static_cast<uint8_t>(data.size() - 1)};
    blob.insert(blob.end(), data.begin(), data.end());
    return blob;
}

// A C-Bus driver whose feedback is drained into a recording sink, and a scripted peer.
template <class Driver> class CbusReviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.Ok());
        device = std::make_unique<device_test::CHeldClock<Driver>>();
        device->SetDialogSystem(&sink);
    }
    void Add(uint16_t id, const std::vector<uint8_t>& blob, uint8_t direction = 0)
    {
        ASSERT_TRUE(device->AddChannel(id, 0, 1, direction, static_cast<uint32_t>(blob.size()), blob.data()));
    }
    void Configure(const char* text = nullptr)
    {
        DeviceParams params;
        params.host = "127.0.0.1";
        params.port = peer.Port();
        params.text = text;
        ASSERT_TRUE(device->Configure(&params));
    }
    void Online(const char* text = nullptr)
    {
        ASSERT_NO_FATAL_FAILURE(Configure(text));
        ASSERT_TRUE(device->Connect());
        ASSERT_TRUE(peer.WaitAccepted(1, 10000));
        ASSERT_TRUE(
            device_test::Tick(*device, [&] { return device->GetState() == CAbstractDevice::StateOnline; }));
    }
    // Ticks (the real drain) until the sink holds `call`.
    bool Sees(const std::string& call)
    {
        return device_test::Tick(*device, [&] { return sink.Holds(call); });
    }
    bool Received(const std::string& text)
    {
        return device_test::Tick(*device, [&] { return Text(peer.Bytes()).find(text) != std::string::npos; });
    }

    TcpPeer peer;
    device_test::CRecordingSink sink;
    std::unique_ptr<device_test::CHeldClock<Driver>> device;
};

using SerialReviewTest = CbusReviewTest<CClipsalDevice>;
using GateReviewTest = CbusReviewTest<CClipsalGateDevice>;

// Two hex digits of a byte.
std::string Hex(uint8_t b)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

// A gateway that flushes what it buffered hands over one long read, or a partial line then the
// rest: every value of every packet reaches the interface, however the bytes are cut.
TEST_F(SerialReviewTest, EveryPacketOfALongReadReachesTheInterface)
{
    constexpr int kGroups = 200;
    for (int g = 1; g <= kGroups; ++g)
        Add(static_cast<uint16_t>(g), SerialBlob(4, 0x38, static_cast<uint8_t>(g), 0x00));
    // A ramp of group g to level g from unit 0x0C, 18 bytes a packet (3600 in all).
    std::string text;
    for (int g = 1; g <= kGroups; ++g)
        text += "050C380002" + Hex(static_cast<uint8_t>(g)) + Hex(static_cast<uint8_t>(g)) + "00\r\n";
    ASSERT_EQ(text.size(), 3600u);

    struct Cut
    {
        const char* what;
        std::vector<size_t> pieces; // lengths of the reads before the last, which takes the rest
    };
    const Cut cuts[] = {
        {"one read", {}},
        {"a partial line, then the rest", {10}},
        {"a read that nearly fills the stream, then the rest", {2047}},
        {"many small reads", {700, 700, 700, 700, 700}},
    };
    for (const Cut& cut : cuts)
    {
        SCOPED_TRACE(cut.what);
        sink.Clear();
        size_t at = 0;
        for (size_t n : cut.pieces)
        {
            device->OnReceive(reinterpret_cast<const uint8_t*>(text.data()) + at, static_cast<uint32_t>(n));
            at += n;
        }
        device->OnReceive(reinterpret_cast<const uint8_t*>(text.data()) + at,
                          static_cast<uint32_t>(text.size() - at));
        device->DispatchEvents();
        ASSERT_EQ(sink.Count(), static_cast<size_t>(kGroups)) << sink.Text();
        for (int g = 1; g <= kGroups; ++g)
            EXPECT_TRUE(sink.Holds("SetItemValue(" + std::to_string(g) + ", " + std::to_string(g) + ")"))
                << g;
    }
}

// The same long read through a real connection.
TEST_F(SerialReviewTest, ALongReadFromTheGatewayPostsEveryValue)
{
    constexpr int kGroups = 200;
    for (int g = 1; g <= kGroups; ++g)
        Add(static_cast<uint16_t>(g), SerialBlob(4, 0x38, static_cast<uint8_t>(g), 0x00));
    ASSERT_NO_FATAL_FAILURE(Online());
    std::string text;
    for (int g = 1; g <= kGroups; ++g)
        text += "050C380079" + Hex(static_cast<uint8_t>(g)) + "00\r\n";
    ASSERT_EQ(text.size(), 3200u);
    ASSERT_TRUE(peer.Send(PeerText(text.c_str())));
    EXPECT_TRUE(device_test::Tick(*device, [&] { return sink.Calls("SetItemValue").size() >= kGroups; }))
        << sink.Calls("SetItemValue").size();
    for (int g = 1; g <= kGroups; ++g)
        EXPECT_TRUE(sink.Holds("SetItemValue(" + std::to_string(g) + ", 255)")) << g;
}

// Measurements: 0xD1 is command, unit code, three bytes, the value (six bytes); 0xE4 is eight
// bytes whose first two pick the channel and whose bytes 5 and 6 multiply.
TEST_F(SerialReviewTest, MeasurementPacketsReachTheirChannels)
{
    Add(1, SerialBlob(0, 0xD1, 0, 0, {0x01}));
    Add(2, SerialBlob(0, 0xD1, 0, 0, {0x02}));
    Add(3, SerialBlob(0, 0xD1, 0, 0, {0x82})); // a scaled unit: its low byte alone means nothing
    Add(4, SerialBlob(0, 0xE4, 0, 0, {0x03, 0x07}));
    Add(5, SerialBlob(0, 0xE4, 0, 0, {0x03, 0x08}));
    ASSERT_NO_FATAL_FAILURE(Online());

    // Two measurements in one packet, then a scaled one: each value lands on its own channel,
    // so the second command is read where it starts.
    ASSERT_TRUE(peer.Send(PeerText("050CD1000D010000002A0D02000000150D8200000063"
                                   "00\r\n")));
    ASSERT_TRUE(Sees("SetItemValue(2, 21)")) << sink.Text();
    ASSERT_TRUE(peer.Send(PeerText("050CE40003070000000506"
                                   "0000\r\n")));
    ASSERT_TRUE(Sees("SetItemValue(4, 30)")) << sink.Text();
    EXPECT_EQ(sink.Calls(), (std::vector<std::string>{"SetItemValue(1, 42)", "SetItemValue(2, 21)",
                                                      "SetItemValue(4, 30)"}));
}

// Application data (0xD0): a monitored packet of it changes no channel; a press sends the
// channel's command, group and data bytes.
TEST_F(SerialReviewTest, ApplicationDataIsSentAndNeverFedBack)
{
    Add(1, SerialBlob(1, 0xD0, 0x03, 0x10, {0xAA, 0xBB}));
    Add(2, SerialBlob(4, 0x38, 0x05, 0x00));
    ASSERT_NO_FATAL_FAILURE(Online());
    // The application-data packet, then a lighting level as the marker that it was read.
    ASSERT_TRUE(peer.Send(PeerText("050CD0001003AA00\r\n050C3800020540"
                                   "00\r\n")));
    ASSERT_TRUE(Sees("SetItemValue(2, 64)")) << sink.Text();
    EXPECT_EQ(sink.Calls(), (std::vector<std::string>{"SetItemValue(2, 64)"}));

    peer.Clear();
    CNerulanValue value;
    ASSERT_TRUE(device->Press(1, &value));
    // 05 D0 00 10 03 AA (data length 1: one data byte), checksum 0x6E.
    EXPECT_TRUE(Received("\\05D0001003AA6Eg\r")) << Text(peer.Bytes());
}

// The channel's direction byte does not filter C-Bus feedback: a stored project with 2 there
// still follows the bus.
TEST_F(SerialReviewTest, SendOnlyChannelsStillTakeFeedback)
{
    Add(1, SerialBlob(4, 0x38, 0x01, 0x00), 2);
    Add(2, SerialBlob(0, 0xD1, 0, 0, {0x01}), 2);
    ASSERT_NO_FATAL_FAILURE(Online());
    ASSERT_TRUE(peer.Send(PeerText("050C3800020180"
                                   "00\r\n050CD1000D010000002A"
                                   "00\r\n")));
    EXPECT_TRUE(Sees("SetItemValue(1, 128)")) << sink.Text();
    EXPECT_TRUE(Sees("SetItemValue(2, 42)")) << sink.Text();
}

// An aircon event whose address has no group (the form the driver sends aircon commands to)
// takes its zone group from value 0.
TEST_F(GateReviewTest, AirconEventWithoutAGroupInItsAddressFeedsTheZone)
{
    Add(1, GateBlob(254, 0, 0xAC, 2, 18, {1, 0}));
    ASSERT_NO_FATAL_FAILURE(Online("P"));
    ASSERT_TRUE(peer.Send(PeerText("#s# aircon zone_temperature //P/254/172 2 1 5504\r\n")));
    EXPECT_TRUE(Sees("SetItemValue(1, 21)")) << sink.Text();
}

TEST_F(GateReviewTest, SendOnlyChannelsStillTakeFeedback)
{
    Add(1, GateBlob(254, 5, 56, 1, 0x79), 2);
    Add(2, GateBlob(254, 0, 0xAC, 2, 18, {1, 0}), 2);
    ASSERT_NO_FATAL_FAILURE(Online("P"));
    ASSERT_TRUE(peer.Send(PeerText("#s# lighting on //P/254/56/1 #sourceunit=12\r\n"
                                   "#s# aircon zone_temperature //P/254/172/0 2 1 5504\r\n")));
    EXPECT_TRUE(Sees("SetItemValue(1, 1)")) << sink.Text();
    EXPECT_TRUE(Sees("SetItemValue(2, 21)")) << sink.Text();
}
} // namespace
