/*
 * SmartBus through a TCP serial gateway: configuring opens a TCP transport; destruction deletes
 * it.
 */
#include "devices/buses/smartbus/SmartBusTcpGateDevice.h"

#include "devices/base/DeviceParams.h"

CSmartBusTcpGateDevice::~CSmartBusTcpGateDevice()
{
    DeleteTransport();
}

bool CSmartBusTcpGateDevice::Configure(DeviceParams* params)
{
    return OpenTcpTransport(params);
}
