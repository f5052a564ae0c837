// The HTTP device's answer time-out measured from the last bytes received, which the link's thread
// stamps: bytes stamped a millisecond after the tick read its time are no silence, and a body
// silent for a month still times out. The clock is held.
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

constexpr uint32_t kT0 = 100000;
constexpr uint32_t kDayMs = 24u * 60u * 60u * 1000u;

// A custom channel's blob: kind, two unused words, repeat count, the bytes' length, the bytes.
std::vector<uint8_t> Blob(uint8_t kind, const std::string& bytes)
{
    std::vector<uint8_t> blob{kind, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
        blob.push_back(static_cast<uint8_t>(length >> (8 * i)));
    blob.insert(blob.end(), bytes.begin(), bytes.end());
    return blob;
}

class HttpStamp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.Ok());
        ASSERT_TRUE(ConfigureLoopback(device, peer.Port()));
        // A feedback pattern makes the device read whole answers.
        for (const auto& blob : {Blob(CustomKindPress, "/status"), Blob(CustomKindFeedback, "OK")})
            ASSERT_TRUE(device.AddChannel(1, 0, 0, 0, static_cast<uint32_t>(blob.size()), blob.data()));
        device.SetDeviceTime(kT0);
        device.Update();
        ASSERT_TRUE(device.Press(1, nullptr));
        ASSERT_TRUE(device_test::Tick(
            device,
            [&] { return peer.Bytes().size() > 0 && device.GetPhase() == CHTTPDevice::PhaseAwaitingHead; }));
        // A chunked body that has begun and not ended, its bytes taken at kT0 + 1.
        device.SetDeviceTime(kT0 + 1);
        ASSERT_TRUE(peer.Send(
            PeerText("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
                     "2\r\nOK\r\n")));
        ASSERT_TRUE(
            device_test::Tick(device, [&] { return device.GetPhase() == CHTTPDevice::PhaseReadingBody; }));
    }

    TcpPeer peer;
    device_test::CHeldClock<CCustomHTTPDevice> device;
};

TEST_F(HttpStamp, BytesStampedJustAfterTheTickReadTheTimeAreNoSilence)
{
    device.SetDeviceTime(kT0);
    device.Update();
    EXPECT_EQ(device.GetPhase(), CHTTPDevice::PhaseReadingBody);
    EXPECT_FALSE(peer.ClientGone());
}

TEST_F(HttpStamp, AMonthOfSilenceEndsTheAnswer)
{
    device.SetDeviceTime(kT0 + 1 + 30 * kDayMs);
    device.Update();
    EXPECT_EQ(device.GetPhase(), CHTTPDevice::PhaseIdle);
    EXPECT_TRUE(peer.WaitClientGone(10000));
}
} // namespace
