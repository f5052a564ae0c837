/*
 * Binds the EPSNET device to UDP: configuration sets the station and poll period before opening
 * the UDP transport, each datagram goes to the shared frame decoding, and the pump sends queued
 * requests.
 */
#include "devices/buses/epsnet/EPSNETUdpDevice.h"

#include "devices/base/DeviceParams.h"

CEPSNETUdpDevice::~CEPSNETUdpDevice()
{
    DeleteTransport();
}

bool CEPSNETUdpDevice::Configure(DeviceParams* params)
{
    m_station = static_cast<uint8_t>(params->value);
    SetPollPeriod(params->second);
    return OpenUdpTransport(params);
}

void CEPSNETUdpDevice::Disconnect()
{
    m_queue.Clear();
    m_pump.OnLinkLost();
    m_state = StateIdle;
}

void CEPSNETUdpDevice::OnReceive(const uint8_t* bytes, uint32_t length)
{
    OnDatagram(bytes, length);
}

void CEPSNETUdpDevice::PumpQueue()
{
    m_pump.Pump();
}
