/*
 * Runs the tunnelling link over UDP, and checks each datagram's sender before the shared receive
 * path sees it.
 */
#include "devices/buses/knx/EIBUdpDevice.h"

#include "devices/link/UDPTransport.h"

bool CEIBUdpDevice::Configure(DeviceParams* params)
{
    ConfigureLink(params);
    return OpenUdpTransport(params, 0);
}

void CEIBUdpDevice::OnReceive(const uint8_t* bytes, uint32_t length)
{
    if (FromServer())
        CAbstractEIBDevice::OnReceive(bytes, length);
}

bool CEIBUdpDevice::FromServer()
{
    // A transport that is no socket (a test's) names no sender.
    auto* udp = dynamic_cast<CUDPTransport*>(m_transport);
    if (!udp)
        return true;
    const uint32_t address = udp->GetSenderAddress();
    const uint16_t port = udp->GetSenderPort();
    if (address == udp->GetRemoteAddress() && port == udp->GetRemotePort())
        return true;
    // Otherwise only the data endpoint named by the last connect response counts; port 0 means
    // none was named, so an unset endpoint matches no sender.
    return GetDataPort() != 0 && address == GetDataAddress() && port == GetDataPort();
}
