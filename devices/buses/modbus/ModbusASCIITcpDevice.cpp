/*
 * Takes the poll period from the params' value and opens a TCP transport; null params fail.
 */
#include "devices/buses/modbus/ModbusASCIITcpDevice.h"

#include "devices/base/DeviceParams.h"

CModbusASCIITcpDevice::~CModbusASCIITcpDevice()
{
    DeleteTransport();
}

bool CModbusASCIITcpDevice::Configure(DeviceParams* params)
{
    if (!params)
        return false;
    m_pollPeriod = params->value;
    return OpenTcpTransport(params);
}
