// SmartBus over UDP while the network comes up: a command given before there is a broadcast
// route is kept, and leaves with the prefix of the address it goes out from.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "SmartBusTestFrames.h"
#include "devices/base/DeviceParams.h"
#include "devices/buses/smartbus/SmartBusUdpDevice.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/HeldClock.h"
#include "devices/support/RecordingSink.h"
#include "support/OwnNetwork.h"

namespace
{
using smartbus_test::Bytes;
using smartbus_test::kRelayPress;

// A socket on the broadcast port that takes one datagram at a time (none when nothing came
// within 10 ms).
class Listener
{
public:
    explicit Listener(uint16_t port)
    {
        m_socket = socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        timeval wait{0, 10000};
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(port);
        m_ok = bind(m_socket, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
    }
    ~Listener() { close(m_socket); }
    bool Ok() const { return m_ok; }
    Bytes Receive()
    {
        uint8_t buffer[600];
        const ssize_t n = recv(m_socket, buffer, sizeof buffer, 0);
        return n > 0 ? Bytes(buffer, buffer + n) : Bytes{};
    }

private:
    int m_socket = -1;
    bool m_ok = false;
};

TEST(SmartBusUdpReview, ACommandGivenBeforeTheBroadcastRouteIsKept)
{
    // lo up, and no route for a broadcast yet.
    RunInOwnNetworkNamespace(
        {},
        []
        {
            constexpr uint16_t kPort = 6000;
            device_test::CRecordingSink sink;
            device_test::CHeldClock<CSmartBusUdpDevice> device;
            device.SetDialogSystem(&sink);
            // Relay channel 3 of subnet 1, device 2, pressed at level 100.
            const Bytes blob = {1, 1, 2, 49, 0, 3, 100, 0, 0};
            ASSERT_TRUE(device.AddChannel(1, 6, 1, 0, static_cast<uint32_t>(blob.size()), blob.data()));
            DeviceParams params;
            params.port = kPort;
            ASSERT_TRUE(device.Configure(&params));
            ASSERT_TRUE(device.Press(1, nullptr));
            EXPECT_EQ(device.QueuedFrames(), 1);

            // The network comes up: broadcasts go out on lo from 127.0.0.1.
            ASSERT_EQ(std::system(BroadcastOnLo()[0].c_str()), 0);
            Listener bus(kPort);
            ASSERT_TRUE(bus.Ok());
            Bytes datagram;
            ASSERT_TRUE(device_test::Tick(device,
                                          [&]
                                          {
                                              datagram = bus.Receive();
                                              return !datagram.empty();
                                          }));
            Bytes expected = {127, 0, 0, 1, 'H', 'D', 'L', 'M', 'I', 'R', 'A', 'C', 'L', 'E'};
            expected.insert(expected.end(), kRelayPress.begin(), kRelayPress.end());
            EXPECT_EQ(datagram, expected);
        });
}
} // namespace
