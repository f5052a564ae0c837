// The XBMC driver in the order the loader drives it: Connect at start-up with nothing queued, then
// its first polls. The empty link ends and the device goes idle, so the polls are sent; the clock
// is held, so no time-out can stand in for that.
#include <gtest/gtest.h>

#include <string>

#include "devices/base/DeviceParams.h"
#include "devices/controllers/xbmc/XBMCDevice.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/HeldClock.h"
#include "support/TcpPeer.h"

namespace
{
TEST(XbmcStart, ThePollsQueuedJustAfterStartUpAreSent)
{
    TcpPeer peer;
    ASSERT_TRUE(peer.Ok());
    device_test::CHeldClock<CXBMCDevice> device;
    DeviceParams params;
    params.host = "127.0.0.1";
    params.port = peer.Port();
    ASSERT_TRUE(device.Configure(&params));
    device.SetDeviceTime(1000);

    ASSERT_TRUE(device.Connect());
    ASSERT_TRUE(peer.WaitAccepted(1, 10000));
    ASSERT_TRUE(peer.WaitClientGone(10000));
    device.Update(); // online
    device.Advance(300);

    // The next tick queues the first polls; the first of them reaches the media centre.
    ASSERT_TRUE(device_test::Tick(device,
                                  [&]
                                  {
                                      const std::vector<uint8_t> bytes = peer.Bytes();
                                      return std::string(bytes.begin(), bytes.end()).find("GetVolume()") !=
                                             std::string::npos;
                                  }))
        << "phase " << int(device.GetPhase());
    EXPECT_EQ(peer.Accepted(), 2);
}
} // namespace
