/*
 * Opens a TCP transport for the Helvar AV device; the parameters' value becomes the poll period.
 */
#include "devices/buses/helvar/HelvarAVTcpGateDevice.h"

#include "devices/base/DeviceParams.h"

CHelvarAVTcpGateDevice::~CHelvarAVTcpGateDevice()
{
    DeleteTransport();
}

bool CHelvarAVTcpGateDevice::Configure(DeviceParams* params)
{
    if (!params)
        return false;
    m_poll.SetPeriod(params->value);
    return OpenTcpTransport(params);
}
