// The Axico serial link at a stop, as the line sees it: Disconnect then the device deleted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "common/NerulanValue.h"
#include "devices/base/AbstractTransport.h"
#include "devices/base/DeviceParams.h"
#include "devices/controllers/axico/AxicoSerialDevice.h"
#include "devices/support/ByteText.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/HeldClock.h"
#include "devices/support/RecordingDriver.h"
#include "devices/support/RecordingSink.h"
#include "platform/Clock.h"
#include "support/PtyPeer.h"
#include "support/TempFolder.h"

namespace
{
using device_test::Text;

// A stop disconnects the device, then deletes it: the line gets "C\r" once, after the commands
// still queued, and the port is closed by Disconnect itself (no Update comes after it at a stop).
TEST(AxicoSerialReview, AStopSaysGoodbyeOnceAndClosesTheLine)
{
    TempFolder folder;
    PtyPeer peer(folder.Path(), 6);
    ASSERT_TRUE(peer.Ok());
    driver_test::CCurrentFolder here(folder.Path());
    ASSERT_TRUE(here.Ok());
    device_test::CRecordingSink sink;
    auto device = std::make_unique<device_test::CHeldClock<CAxicoSerialDevice>>();
    device->SetDialogSystem(&sink);
    const std::vector<uint8_t> lamp = {2, 4, 5, 6}; // a dimmer at 4.5.6
    ASSERT_TRUE(device->AddChannel(1, ValueInt32, 1, 0, static_cast<uint32_t>(lamp.size()), lamp.data()));
    DeviceParams params;
    params.port = 6;
    params.baud = 9600;
    params.dataBits = 8;
    params.parity = 'n';
    params.readInterval = 1;
    ASSERT_TRUE(device->Configure(&params));
    ASSERT_TRUE(driver_test::Converse(*device, peer, PeerText("T\r"), PeerText("AC102\r")));
    ASSERT_TRUE(driver_test::Converse(*device, peer, PeerText("M\r"), PeerText("E\r")));
    ASSERT_TRUE(driver_test::Converse(*device, peer, PeerText("O\rRC8\r"), PeerText("O\r")));
    ASSERT_TRUE(
        device_test::Tick(*device, [&] { return device->GetState() == CAbstractDevice::StateOnline; }));
    peer.Clear();

    // Two values in the same tick: the second waits in the queue for the port.
    std::unique_ptr<CNerulanValue> nine(CNerulanValue::NewInt(9));
    std::unique_ptr<CNerulanValue> three(CNerulanValue::NewInt(3));
    EXPECT_TRUE(device->SetValue(1, nine.get()));
    EXPECT_TRUE(device->SetValue(1, three.get()));
    device->Disconnect();
    EXPECT_FALSE(device->GetTransport()->IsConnected());
    device.reset();

    // A marker written to the port after the device is gone: whatever the device wrote comes
    // before it.
    const int port = open(peer.SlavePath().c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(port, 0);
    ASSERT_EQ(write(port, "X", 1), 1);
    close(port);
    const std::string wanted = "S05040506091E\rS050405060318\rC\rX";
    for (int waited = 0; waited < 10000 && Text(peer.Bytes()).find('X') == std::string::npos; waited += 2)
        platform::SleepMs(2);
    EXPECT_EQ(Text(peer.Bytes()), wanted);
}
} // namespace
