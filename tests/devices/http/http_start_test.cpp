// The custom HTTP device in the order the loader drives it: Connect at start-up with nothing to
// send, then a press a little later. The link asked for at start-up has no request, so it ends
// and the device goes idle; the press then gets a connection of its own and its request is sent.
// The clock is held, so no time-out can stand in for the idle phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HttpTestSupport.h"
#include "devices/controllers/custom/CustomChannel.h"
#include "devices/controllers/http/CustomHTTPDevice.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/HeldClock.h"
#include "support/TcpPeer.h"

namespace
{
using http_test::ConfigureLoopback;
using http_test::RequestFor;
using http_test::Text;

// A custom channel's blob: kind, two unused words, repeat count, the path's length, the path.
std::vector<uint8_t> Blob(uint8_t kind, const std::string& path)
{
    std::vector<uint8_t> blob{kind, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const uint32_t length = static_cast<uint32_t>(path.size());
    for (int i = 0; i < 4; ++i)
        blob.push_back(static_cast<uint8_t>(length >> (8 * i)));
    blob.insert(blob.end(), path.begin(), path.end());
    return blob;
}

TEST(HttpStart, APressJustAfterStartUpIsSent)
{
    TcpPeer peer;
    ASSERT_TRUE(peer.Ok());
    device_test::CHeldClock<CCustomHTTPDevice> device;
    ASSERT_TRUE(ConfigureLoopback(device, peer.Port()));
    const std::vector<uint8_t> blob = Blob(CustomKindPress, "/light/on");
    ASSERT_TRUE(device.AddChannel(1, 0, 0, 0, static_cast<uint32_t>(blob.size()), blob.data()));
    device.SetDeviceTime(1000);

    // Start-up: the loader connects every device; this link carries nothing and ends.
    ASSERT_TRUE(device.Connect());
    ASSERT_TRUE(peer.WaitAccepted(1, 10000));
    ASSERT_TRUE(peer.WaitClientGone(10000));
    device.Update();
    device.Advance(300);

    ASSERT_TRUE(device.Press(1, nullptr));
    ASSERT_TRUE(
        device_test::Tick(device, [&] { return Text(peer.Bytes()).find("\r\n\r\n") != std::string::npos; }))
        << "phase " << int(device.GetPhase());
    EXPECT_EQ(Text(peer.Bytes()), RequestFor("/light/on"));
    EXPECT_EQ(peer.Accepted(), 2);
}
} // namespace
