/*
 * X10 through a serial interface: configuring opens a serial transport; destruction deletes it.
 */
#include "devices/buses/x10/X10SerialDevice.h"

#include "devices/base/DeviceParams.h"

CX10SerialDevice::~CX10SerialDevice()
{
    DeleteTransport();
}

bool CX10SerialDevice::Configure(DeviceParams* params)
{
    return OpenSerialTransport(params);
}
