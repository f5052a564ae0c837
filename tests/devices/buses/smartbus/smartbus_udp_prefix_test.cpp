// SmartBus over UDP: every datagram starts with the sender's address and "HDLMIRACLE". A gateway
// whose address ends in .170.170 puts AA AA, the frame start, into that prefix; the frame behind
// it must still take effect at once, not two datagrams later.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SmartBusTestFrames.h"
#include "common/NerulanValue.h"
#include "devices/base/DeviceParams.h"
#include "devices/buses/smartbus/SmartBusUdpDevice.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/RecordingSink.h"
#include "support/OwnNetwork.h"

namespace
{
using smartbus_test::Bytes;

constexpr uint16_t kPort = 6000;

// Broadcasts one datagram to the bus port (inside the test's own network).
bool Broadcast(const Bytes& datagram)
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return false;
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in all{};
    all.sin_family = AF_INET;
    all.sin_port = htons(kPort);
    all.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    const ssize_t sent =
        sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&all), sizeof all);
    close(s);
    return sent == static_cast<ssize_t>(datagram.size());
}

TEST(SmartBusUdpPrefix, AFrameBehindAPrefixHoldingAAAAIsTakenAtOnce)
{
    RunInOwnNetworkNamespace(
        BroadcastOnLo(),
        []
        {
            device_test::CRecordingSink sink;
            CSmartBusUdpDevice device;
            device.SetDialogSystem(&sink);
            // Feedback of module 1/2, channel 4 (operation 0x0002).
            const Bytes blob = {0, 1, 2, 2, 0, 4, 0};
            ASSERT_TRUE(
                device.AddChannel(1, ValueInt32, 1, 0, static_cast<uint32_t>(blob.size()), blob.data()));
            DeviceParams params;
            params.port = kPort;
            ASSERT_TRUE(device.Configure(&params));
            ASSERT_TRUE(
                device_test::Tick(device, [&] { return device.GetState() == CAbstractDevice::StateOnline; }));

            // The prefix's AA AA is followed by 'H' (72): a frame start claiming 74 bytes.
            Bytes datagram = {127, 0, 170, 170, 'H', 'D', 'L', 'M', 'I', 'R', 'A', 'C', 'L', 'E'};
            const Bytes frame = smartbus_test::Frame(1, 77, 2, 1, 2, {4, 80});
            datagram.insert(datagram.end(), frame.begin(), frame.end());
            ASSERT_TRUE(Broadcast(datagram));
            EXPECT_TRUE(device_test::Tick(
                device, [&] { return sink.Holds("SetItemValue(1, 80)"); }, 5000))
                << sink.Text();
            device.SetDialogSystem(nullptr);
        });
}
} // namespace
