/*
 * The serial D12SS20 device: its configured value sets the poll period before the serial transport
 * opens.
 */
#include "devices/buses/shturman/ShturmanD12SS20SerialDevice.h"

#include "devices/base/DeviceParams.h"

CShturmanD12SS20SerialDevice::~CShturmanD12SS20SerialDevice()
{
    DeleteTransport();
}

bool CShturmanD12SS20SerialDevice::Configure(DeviceParams* params)
{
    m_poll.SetPeriod(params->value);
    return OpenSerialTransport(params);
}
