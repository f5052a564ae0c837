#pragma once
#include "devices/buses/smartbus/AbstractSmartBusDevice.h"

// SmartBus over UDP broadcast: frames go to 255.255.255.255 on the given port, from that same
// local port, each behind the panel's IPv4 address and "HDLMIRACLE".
class CSmartBusUdpDevice : public CAbstractSmartBusDevice
{
public:
    ~CSmartBusUdpDevice() override;
    bool Configure(DeviceParams* params) override;

    // Each queued frame leaves behind the prefix, written now with the address the frame goes
    // out from (0.0.0.0 while no broadcast route exists yet).
    uint8_t OfferToTransport(const uint8_t* bytes, uint32_t length) override;

private:
    uint16_t m_port = 0;
};
