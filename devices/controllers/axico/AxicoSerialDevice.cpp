/*
 * Drives the Axico serial handshake. OnLinkUp opens it, OnMessage answers the greeting and the
 * mode request with fixed texts, and a ready, extended-status or status message sets the device
 * online.
 */
#include "devices/controllers/axico/AxicoSerialDevice.h"

CAxicoSerialDevice::~CAxicoSerialDevice()
{
    CloseLink();
}

bool CAxicoSerialDevice::Configure(DeviceParams* params)
{
    return OpenSerialTransport(params);
}

void CAxicoSerialDevice::Disconnect()
{
    SendCloseAndClose();
}

void CAxicoSerialDevice::OnLinkUp()
{
    // Connecting until the interface says it is ready.
    SendText(CAxicoCodec::kConnect);
}

void CAxicoSerialDevice::OnMessage(const AxicoMessage& message)
{
    switch (message.kind)
    {
    case AxicoMessage::Greeting:
        SendText(CAxicoCodec::kGreetingAnswer);
        break;
    case AxicoMessage::ModeRequest:
        SendText(CAxicoCodec::kModeAnswer);
        break;
    case AxicoMessage::Ready:
    case AxicoMessage::ExtendedStatus:
        m_state = StateOnline;
        break;
    case AxicoMessage::Status:
        m_state = StateOnline;
        // Only a status message is passed to ApplyStatus; ready and extended-status messages
        // change the state alone.
        ApplyStatus(message);
        break;
    default:
        break;
    }
}
