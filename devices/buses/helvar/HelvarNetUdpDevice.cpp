/*
 * Opens a UDP transport with a port argument of 0.
 */
#include "devices/buses/helvar/HelvarNetUdpDevice.h"

#include "devices/base/DeviceParams.h"

CHelvarNetUdpDevice::~CHelvarNetUdpDevice()
{
    DeleteTransport();
}

bool CHelvarNetUdpDevice::Configure(DeviceParams* params)
{
    return OpenUdpTransport(params, 0);
}
