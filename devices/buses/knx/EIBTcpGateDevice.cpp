/*
 * Runs the tunnelling link over a TCP gateway, where ending the tunnel also closes the TCP
 * transport.
 */
#include "devices/buses/knx/EIBTcpGateDevice.h"

#include "devices/base/AbstractTransport.h"

bool CEIBTcpGateDevice::Configure(DeviceParams* params)
{
    ConfigureLink(params);
    return OpenTcpTransport(params);
}

void CEIBTcpGateDevice::Disconnect()
{
    DisconnectTunnel();
    CloseTransport();
}

bool CEIBTcpGateDevice::Update()
{
    if (m_state != StateIdle)
        return CAbstractEIBDevice::Update();
    if (!m_transport)
        return false;
    uint8_t link = m_transport->GetLinkState();
    // If the device is idle but its link is still up or opening, the link is closed and the
    // reconnect wait starts, so the next tunnel gets a fresh connection.
    if (link == CAbstractTransport::LinkConnectRequested || link == CAbstractTransport::LinkConnected)
    {
        Disconnect();
        return false;
    }
    m_lastAttempt = Now();
    Connect();
    return true;
}
