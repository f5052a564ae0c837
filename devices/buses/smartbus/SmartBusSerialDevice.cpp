/*
 * SmartBus over a serial line: configuring opens a serial transport; destruction deletes it.
 */
#include "devices/buses/smartbus/SmartBusSerialDevice.h"

#include "devices/base/DeviceParams.h"

CSmartBusSerialDevice::~CSmartBusSerialDevice()
{
    DeleteTransport();
}

bool CSmartBusSerialDevice::Configure(DeviceParams* params)
{
    return OpenSerialTransport(params);
}
