/*
 * Takes the poll period from the params' value and opens a serial transport; null params fail.
 */
#include "devices/buses/modbus/ModbusRTUSerialDevice.h"

#include "devices/base/DeviceParams.h"

CModbusRTUSerialDevice::~CModbusRTUSerialDevice()
{
    DeleteTransport();
}

bool CModbusRTUSerialDevice::Configure(DeviceParams* params)
{
    if (!params)
        return false;
    m_pollPeriod = params->value;
    return OpenSerialTransport(params);
}
