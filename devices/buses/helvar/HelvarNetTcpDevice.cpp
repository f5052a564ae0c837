/*
 * Opens a TCP transport straight from the parameters.
 */
#include "devices/buses/helvar/HelvarNetTcpDevice.h"

#include "devices/base/DeviceParams.h"

CHelvarNetTcpDevice::~CHelvarNetTcpDevice()
{
    DeleteTransport();
}

bool CHelvarNetTcpDevice::Configure(DeviceParams* params)
{
    return OpenTcpTransport(params);
}
