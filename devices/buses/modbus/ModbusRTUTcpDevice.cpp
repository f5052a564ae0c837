/*
 * Takes the poll period from the params' value and opens a TCP transport; null params fail.
 */
#include "devices/buses/modbus/ModbusRTUTcpDevice.h"

#include "devices/base/DeviceParams.h"

CModbusRTUTcpDevice::~CModbusRTUTcpDevice()
{
    DeleteTransport();
}

bool CModbusRTUTcpDevice::Configure(DeviceParams* params)
{
    if (!params)
        return false;
    m_pollPeriod = params->value;
    return OpenTcpTransport(params);
}
