// The Lutron driver's indicators and levels as an item sees them and as the system receives
// them, against a scripted integration interface on 127.0.0.1: an indicator report moves the item
// to the indicated state, and releasing a slider or an indicator sends nothing (no command there
// is a release: "4" would name component or indicator 4).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LutronBlob.h"
#include "devices/base/DeviceParams.h"
#include "devices/controllers/lutron/LutronTCPDevice.h"
#include "devices/support/ByteText.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/RecordingSink.h"
#include "support/TcpPeer.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using device_test::Text;
using device_test::TickWithin;
using lutron_test::Blob;

class CLutron : public CLutronTCPDevice
{
public:
    ~CLutron() override { DeleteTransport(); }
};

class LutronIndicator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.Ok());
        device.SetId(3);
        device.SetDialogSystem(&sink);
        Add(1, Blob(0x1A2B3C4D, 2, 0, -1));   // button 2
        Add(2, Blob(0x1A2B3C4D, 14, 1, 0));   // level of component 1
        Add(5, Blob(0x1A2B3C4D, 141, 5, 3));  // indicator 5, state 3
        Add(6, Blob(0x1A2B3C4D, 14, 2, -1));  // level of component 2, no report yet
        Add(7, Blob(0x1A2B3C4D, 141, 6, -1)); // indicator 6 without a value
        peer.SetGreeting(PeerText("\r\nLogin: "));
        peer.AddReply(PeerText("lutron\r"), PeerText("\r\nconnection established\r\nQNET> "));
        DeviceParams params;
        params.host = "127.0.0.1";
        params.port = peer.Port();
        params.text = "lutron";
        ASSERT_TRUE(device.Configure(&params));
        ASSERT_TRUE(
            TickWithin(device, 10000, [&] { return device.GetState() == CAbstractDevice::StateOnline; }));
        ASSERT_TRUE(TickWithin(device, 10000,
                               [&] { return Text(peer.Bytes()).find("#MONITORING") != std::string::npos; }));
        peer.Clear();
    }
    void Add(uint32_t id, const Bytes& blob)
    {
        device.AddChannel(id, 1, 1, 0, static_cast<uint32_t>(blob.size()), blob.data());
    }

    TcpPeer peer;
    device_test::CRecordingSink sink;
    CLutron device;
};

TEST_F(LutronIndicator, AnIndicatorReportSetsTheItemToTheIndicatedState)
{
    // The level report after it is the barrier: the drain has taken the indicator by then.
    ASSERT_TRUE(peer.Send(PeerText("~DEVICE,0x1A2B3C4D,141,5,3\r~DEVICE,0x1A2B3C4D,1,14,75\r")));
    ASSERT_TRUE(TickWithin(device, 10000, [&] { return sink.Holds("SetItemValue(2, 75)"); })) << sink.Text();
    EXPECT_EQ(sink.Calls("SetItemState"), std::vector<std::string>{"SetItemState(5, 3, 3, 0)"})
        << sink.Text();
}

TEST_F(LutronIndicator, ReleasingALevelOrAnIndicatorSendsNothing)
{
    for (uint16_t channel : {2, 5, 6, 7})
        EXPECT_TRUE(device.Release(channel, nullptr)) << channel;
    // A button's press is the barrier: had a release sent anything, it would have come first.
    ASSERT_TRUE(device.Press(1, nullptr));
    ASSERT_TRUE(peer.WaitBytes(24, 10000));
    EXPECT_EQ(Text(peer.Bytes()), "#DEVICE,0x1a2b3c4d,2,3\r\n");
}
} // namespace
