/*
 * Opens a serial transport for the Helvar AV device; the parameters' value becomes the poll
 * period.
 */
#include "devices/buses/helvar/HelvarAVSerialDevice.h"

#include "devices/base/DeviceParams.h"

CHelvarAVSerialDevice::~CHelvarAVSerialDevice()
{
    DeleteTransport();
}

bool CHelvarAVSerialDevice::Configure(DeviceParams* params)
{
    if (!params)
        return false;
    m_poll.SetPeriod(params->value);
    return OpenSerialTransport(params);
}
