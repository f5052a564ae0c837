#include "devices/buses/smartbus/SmartBusUdpDevice.h"

#include "devices/base/DeviceParams.h"
#include "devices/link/UDPTransport.h"
#include "platform/Socket.h"

CSmartBusUdpDevice::~CSmartBusUdpDevice()
{
    DeleteTransport();
}

bool CSmartBusUdpDevice::Configure(DeviceParams* params)
{
    if (!params)
        return false;
    m_port = params->port;
    // No host: the transport sends to 255.255.255.255, whatever the record held.
    DeviceParams broadcast;
    broadcast.port = params->port;
    const bool opened = OpenUdpTransport(&broadcast, params->port);
    // Other bus software on this machine may listen on the same port.
    if (auto* udp = dynamic_cast<CUDPTransport*>(m_transport))
        udp->SetReuseAddress(true);
    return opened;
}

uint8_t CSmartBusUdpDevice::OfferToTransport(const uint8_t* bytes, uint32_t length)
{
    // The address the kernel sends the broadcast from: the transport knows it once its socket is
    // up with a route; a socket bound before the route came is asked about the route directly.
    uint32_t local = m_transport ? m_transport->GetLocalAddress() : 0;
    if (local == 0)
        local = platform::LocalAddressToward(platform::kBroadcastAddress, m_port);
    std::vector<uint8_t> datagram;
    SmartBusWritePrefix(datagram, local);
    if (bytes)
        datagram.insert(datagram.end(), bytes, bytes + length);
    return CAbstractDevice::OfferToTransport(datagram.data(), static_cast<uint32_t>(datagram.size()));
}
