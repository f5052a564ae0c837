/*
 * The TCP D12SS20 device: its configured value sets the poll period before the TCP transport
 * opens.
 */
#include "devices/buses/shturman/ShturmanD12SS20TcpDevice.h"

#include "devices/base/DeviceParams.h"

CShturmanD12SS20TcpDevice::~CShturmanD12SS20TcpDevice()
{
    DeleteTransport();
}

bool CShturmanD12SS20TcpDevice::Configure(DeviceParams* params)
{
    m_poll.SetPeriod(params->value);
    return OpenTcpTransport(params);
}
