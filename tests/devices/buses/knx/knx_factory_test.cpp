// The device table creates the KNX drivers from their records.
#include <gtest/gtest.h>
#include <memory>

#include "devices/buses/knx/BAOS1xTcpDevice.h"
#include "devices/buses/knx/BAOS2xTcpDevice.h"
#include "devices/buses/knx/EIBTcpGateDevice.h"
#include "devices/buses/knx/EIBUdpDevice.h"
#include "devices/table/DeviceFactory.h"
#include "support/TcpPeer.h"

namespace
{
// Builds the device for a table code through the factory and checks that the code is known, the
// object is a Driver, and it has a transport. The text is the record's parameter string, e.g.
// "30000,200" for the UDP tunnel.
template <class Driver> void ExpectCreated(uint32_t code, uint16_t port, const char* text)
{
    CDeviceFactory factory;
    bool known = false;
    std::unique_ptr<CAbstractDevice> device(factory.Create(code, "127.0.0.1", port, text, known));
    EXPECT_TRUE(known) << std::hex << code;
    EXPECT_NE(dynamic_cast<Driver*>(device.get()), nullptr) << std::hex << code;
    ASSERT_TRUE(device);
    EXPECT_NE(device->GetTransport(), nullptr);
}

TEST(KnxFactory, TheTableCreatesEachKnxDriver)
{
    // A listening peer gives every driver a real local port to be created against.
    TcpPeer peer;
    ASSERT_TRUE(peer.Ok());
    ExpectCreated<CEIBUdpDevice>(0x52, peer.Port(), "30000,200");
    ExpectCreated<CEIBTcpGateDevice>(0x54, peer.Port(), "0,0");
    ExpectCreated<CBAOS1xTcpDevice>(0x131, peer.Port(), "5000");
    ExpectCreated<CBAOS2xTcpDevice>(0x151, peer.Port(), "0");
}
} // namespace
