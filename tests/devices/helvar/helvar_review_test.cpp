// HelvarNet and Helvar AV judged by what the interface and the router receive: error replies on
// the internal link, levels beyond a byte, and an 'f' answer to a command.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/NerulanValue.h"
#include "devices/base/DeviceParams.h"
#include "devices/buses/helvar/HelvarAVTcpGateDevice.h"
#include "devices/buses/helvar/HelvarNetTcpDevice.h"
#include "devices/buses/helvar/HelvarNetUDPInternalDevice.h"
#include "devices/support/ByteText.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/HeldClock.h"
#include "devices/support/RecordingSink.h"
#include "support/HelvarTestSupport.h"
#include "support/TcpPeer.h"
#include "support/UdpPeer.h"

namespace
{
using device_test::Text;
using helvar_test::Bytes;
using helvar_test::DeviceBlob;
using helvar_test::GroupBlob;

// A UDP port nobody holds now.
uint16_t FreePort()
{
    UdpPeer probe;
    return probe.Port();
}

// On the internal link a reply is "<R:n," then the reply proper: an error reply ('!') is never
// applied, a normal one ('?') is.
TEST(HelvarNetInternalReview, ErrorRepliesAreNeverApplied)
{
    const uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    device_test::CRecordingSink sink;
    device_test::CHeldClock<CHelvarNetUDPInternalDevice> device;
    device.SetDialogSystem(&sink);
    DeviceParams params;
    params.host = "127.0.0.1";
    params.port = port;
    ASSERT_TRUE(device.Configure(&params));
    // A load-level query of 127.2.3.4, asked once.
    const Bytes blob = DeviceBlob(16, 0, 152, 0, {5}, 0);
    ASSERT_TRUE(device.AddChannel(1, 6, 1, 0, static_cast<uint32_t>(blob.size()), blob.data()));
    ASSERT_TRUE(device_test::Tick(device, [&] { return device.GetState() == CAbstractDevice::StateOnline; }));
    UdpPeer router;
    ASSERT_TRUE(router.SendTo(port, PeerText("<R:7,!V:1,C:152,@127.2.3.4=11#")));
    // The marker: a normal reply after the error reply.
    ASSERT_TRUE(router.SendTo(port, PeerText("<R:8,?V:1,C:152,@127.2.3.4=75#")));
    ASSERT_TRUE(device_test::Tick(device, [&] { return sink.Holds("SetItemValue(1, 75)"); })) << sink.Text();
    EXPECT_EQ(sink.Calls(), (std::vector<std::string>{"SetItemValue(1, 75)"}));
}

// A level is one byte: a value beyond it goes as the nearest level, not as its low byte and not
// as the number given.
TEST(HelvarNetReview, LevelsBeyondAByteAreClamped)
{
    TcpPeer peer;
    ASSERT_TRUE(peer.Ok());
    device_test::CRecordingSink sink;
    device_test::CHeldClock<CHelvarNetTcpDevice> device;
    device.SetDialogSystem(&sink);
    const Bytes group = GroupBlob(3, 13, 5, {0}, 100);
    const Bytes lamp = DeviceBlob(3, 0, 14, 0, {0}, 0);
    ASSERT_TRUE(device.AddChannel(1, 6, 1, 0, static_cast<uint32_t>(group.size()), group.data()));
    ASSERT_TRUE(device.AddChannel(2, 6, 1, 0, static_cast<uint32_t>(lamp.size()), lamp.data()));
    DeviceParams params;
    params.host = "127.0.0.1";
    params.port = peer.Port();
    ASSERT_TRUE(device.Configure(&params));
    ASSERT_TRUE(device_test::Tick(device, [&] { return device.GetState() == CAbstractDevice::StateOnline; }));
    ASSERT_TRUE(peer.WaitAccepted(1, 10000));

    struct Case
    {
        uint16_t channel;
        int32_t value;
        const char* sent;
    };
    const Case cases[] = {
        {1, 300, ">V:1,C:13,G:5,L:255,F:100#"},    {1, 255, ">V:1,C:13,G:5,L:255,F:100#"},
        {1, -5, ">V:1,C:13,G:5,L:0,F:100#"},       {2, 1000, ">V:1,C:14,@127.2.3.4,L:255,F:0#"},
        {2, 17, ">V:1,C:14,@127.2.3.4,L:17,F:0#"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        peer.Clear();
        std::unique_ptr<CNerulanValue> value(CNerulanValue::NewInt(c.value));
        device.SetValue(c.channel, value.get());
        ASSERT_TRUE(peer.WaitBytes(std::string(c.sent).size(), 10000));
        EXPECT_EQ(Text(peer.Bytes()), c.sent);
    }
}

// Helvar AV: an 'f' answer while a command heads the queue releases the command (the next
// message goes at once, not after the 6000 ms time-out) and applies no level: it is about no lamp
// the driver asked for.
TEST(HelvarAVReview, AnAnswerToACommandReleasesItWithoutApplyingALevel)
{
    TcpPeer peer;
    ASSERT_TRUE(peer.Ok());
    device_test::CRecordingSink sink;
    device_test::CHeldClock<CHelvarAVTcpGateDevice> device;
    device.SetDialogSystem(&sink);
    const Bytes first = {1, 0, 5, 10, 100}; // level 100 to short address 5, pressed
    const Bytes second = {1, 0, 6, 10, 1};  // level 1 to short address 6, pressed
    const Bytes level0 = {3, 0, 0, 10, 0};  // the level of short address 0
    ASSERT_TRUE(device.AddChannel(1, 6, 1, 0, static_cast<uint32_t>(first.size()), first.data()));
    ASSERT_TRUE(device.AddChannel(2, 6, 1, 0, static_cast<uint32_t>(second.size()), second.data()));
    ASSERT_TRUE(device.AddChannel(3, 6, 1, 0, static_cast<uint32_t>(level0.size()), level0.data()));
    DeviceParams params;
    params.host = "127.0.0.1";
    params.port = peer.Port();
    params.value = 0; // no polling
    ASSERT_TRUE(device.Configure(&params));
    ASSERT_TRUE(device_test::Tick(device, [&] { return peer.Bytes().size() >= 4; }));
    peer.Clear();
    ASSERT_TRUE(peer.Send({0x01, 0x82}));
    ASSERT_TRUE(device_test::Tick(device, [&] { return device.GetState() == CAbstractDevice::StateOnline; }));
    // From here on no millisecond passes for the device: only an answer can release the queue.
    device.SetDeviceTime(device.Now());

    device.Press(1, nullptr);
    device.Press(2, nullptr);
    ASSERT_TRUE(device_test::Tick(device, [&] { return peer.Bytes().size() >= 4; }));
    EXPECT_EQ(peer.Bytes(), (Bytes{0x03, 0x51, 0x0A, 0x64}));
    peer.Clear();
    ASSERT_TRUE(peer.Send({0x03, 'f', 0x00, 0x40}));
    ASSERT_TRUE(device_test::Tick(device, [&] { return peer.Bytes().size() >= 4; }));
    EXPECT_EQ(peer.Bytes(), (Bytes{0x03, 0x51, 0x0C, 0x01}));
    EXPECT_EQ(sink.Count(), 0u) << sink.Text();
}
} // namespace
