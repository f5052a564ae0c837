/*
 * X10 through a TCP serial gateway: configuring opens a TCP transport; destruction deletes it.
 */
#include "devices/buses/x10/X10TCPDevice.h"

#include "devices/base/DeviceParams.h"

CX10TCPDevice::~CX10TCPDevice()
{
    DeleteTransport();
}

bool CX10TCPDevice::Configure(DeviceParams* params)
{
    return OpenTcpTransport(params);
}
