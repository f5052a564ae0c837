/*
 * Runs the panel as a client of a Crestron processor. Configure takes the IP id and opens TCP. The
 * transport thread feeds received bytes through the frame scanner into OnPacket, which answers the
 * processor's request with the connect request and stores the handle from the connect response
 * before going online. Join data for that handle is passed to every matching channel, which then
 * posts item values, item texts or popup events. The tick thread sends presses, releases, analog
 * values and heartbeats stamped with the current handle, and SendPacket keeps both threads apart
 * on the send lock.
 */
#include "devices/controllers/crestron/CrestronDevice.h"

#include "common/NerulanValue.h"
#include "common/StringFunctions.h"
#include "devices/base/AbstractTransport.h"
#include "devices/base/DeviceParams.h"
#include "platform/Clock.h"

CCrestronDevice::CCrestronDevice() = default;

CCrestronDevice::~CCrestronDevice()
{
    // Disconnect needs the transport to send its packet, so it runs before the transport is
    // deleted.
    Disconnect();
    // The transport's thread ends before anything it calls into goes.
    DeleteTransport();
}

bool CCrestronDevice::Connect()
{
    return StandardConnect();
}

void CCrestronDevice::Disconnect()
{
    if (!m_transport)
        return;
    // Only an online link has a handle the processor gave, so only then is the disconnect packet
    // sent before the transport closes.
    if (GetState() == StateOnline)
        SendPacket(CCrestronCodec::MakeDisconnect(m_handle.load()));
    CloseTransport();
}

bool CCrestronDevice::Configure(DeviceParams* params)
{
    // The record's value is cut to 16 bits: a value of 0x10003 gives IP id 3.
    m_ipId = static_cast<uint16_t>(params->value);
    return OpenTcpTransport(params);
}

bool CCrestronDevice::AddChannel(uint32_t id, uint8_t valueType, uint8_t reportKind, uint8_t direction,
                                 uint32_t blobLength, const uint8_t* blob)
{
    m_channels.AddLoaded(id, valueType, reportKind, direction, blobLength, blob);
    return true;
}

bool CCrestronDevice::Press(uint16_t channel, CNerulanValue* value)
{
    (void)value;
    CCrestronChannel* c = m_channels.Find(channel);
    if (!c)
        return false;
    const uint16_t handle = m_handle.load();
    // The value type is the join kind. A digital press sends the join without the release flag, an
    // analog press resends the channel's last known value, and any other kind cannot be pressed.
    switch (c->GetValueType())
    {
    case CCrestronCodec::JoinDigital:
        SendPacket(CCrestronCodec::MakeDigitalJoin(handle, c->m_objectId, c->m_join, false));
        return true;
    case CCrestronCodec::JoinAnalog:
        SendPacket(CCrestronCodec::MakeAnalogJoin(handle, c->m_objectId, c->m_join, c->m_value.load()));
        return true;
    default:
        return false;
    }
}

bool CCrestronDevice::Release(uint16_t channel, CNerulanValue* value)
{
    (void)value;
    CCrestronChannel* c = m_channels.Find(channel);
    // Only digital joins have a release, which sends the same join with the release flag set.
    if (!c || c->GetValueType() != CCrestronCodec::JoinDigital)
        return false;
    SendPacket(CCrestronCodec::MakeDigitalJoin(m_handle.load(), c->m_objectId, c->m_join, true));
    return true;
}

bool CCrestronDevice::SetValue(uint16_t channel, CNerulanValue* value)
{
    CCrestronChannel* c = m_channels.Find(channel);
    if (!c || !value || c->GetValueType() != CCrestronCodec::JoinAnalog)
        return false;
    // The integer is cut to 16 bits, so 70000 goes out as 4464.
    const uint16_t number = static_cast<uint16_t>(value->GetInt());
    SendPacket(CCrestronCodec::MakeAnalogJoin(m_handle.load(), c->m_objectId, c->m_join, number));
    return true;
}

bool CCrestronDevice::Update()
{
    // While online, each tick drains the posted events and sends the heartbeat when it is due;
    // otherwise only StandardUpdate runs.
    if (GetState() == StateOnline)
    {
        DispatchEvents();
        SendHeartbeat();
        return true;
    }
    StandardUpdate();
    return true;
}

void CCrestronDevice::OnDisconnected()
{
    // The stored handle is not cleared here; the next connect response replaces it.
    m_state = StateIdle;
}

void CCrestronDevice::OnReceive(const uint8_t* bytes, uint32_t length)
{
    // Bytes pile up in m_in until the scanner holds a whole packet. The type is the packet's first
    // byte and the payload follows the 3-byte header, so a packet of n bytes has n - 3 payload
    // bytes.
    m_in.Append(bytes, static_cast<int32_t>(length));
    const uint8_t* packet = nullptr;
    int32_t n = 0;
    while (m_scanner.Next(m_in, packet, n))
        OnPacket(packet[0], packet + CCrestronCodec::kHeaderLength, n - CCrestronCodec::kHeaderLength);
}

void CCrestronDevice::OnPacket(uint8_t type, const uint8_t* payload, int32_t length)
{
    uint16_t handle = 0;
    switch (type)
    {
    case CCrestronCodec::ConnectResponse:
        // A response too short for its handle is taken as a refusal.
        if (!CCrestronCodec::ReadHandle(payload, length, handle) || handle == CCrestronCodec::kRefusedHandle)
        {
            Disconnect();
            return;
        }
        // The handle is stored before the device goes online, so the update request and every
        // later packet carry it.
        m_handle = handle;
        m_lastHeartbeat = Now();
        m_state = StateOnline;
        SendPacket(CCrestronCodec::MakeUpdateRequest(handle));
        return;
    case CCrestronCodec::DisconnectPacket:
    case CCrestronCodec::DisconnectPacket2:
        Disconnect();
        return;
    case CCrestronCodec::JoinData:
        OnJoinData(payload, length);
        return;
    case CCrestronCodec::HeartbeatAnswer:
        // A heartbeat answer that names another handle ends the link; one too short to hold a
        // handle is ignored.
        if (CCrestronCodec::ReadHandle(payload, length, handle) && handle != m_handle.load())
            Disconnect();
        return;
    case CCrestronCodec::RequestPacket:
        // Only a request whose first payload byte is 2 gets the connect request. Without a
        // transport, the local address sent is 0.
        if (length >= 1 && payload[0] == 2)
        {
            const uint32_t local = m_transport ? m_transport->GetLocalAddress() : 0;
            SendPacket(CCrestronCodec::MakeConnectRequest(local, m_ipId));
        }
        return;
    default:
        return;
    }
}

void CCrestronDevice::OnJoinData(const uint8_t* payload, int32_t length)
{
    uint16_t handle = 0;
    std::vector<CrestronJoin> joins;
    // Join data that names another handle, or is too short to decode, is dropped whole.
    if (!CCrestronCodec::DecodeJoinData(payload, length, handle, joins) || handle != m_handle.load())
        return;
    for (const CrestronJoin& join : joins)
        PostJoinChange(join);
}

void CCrestronDevice::PostJoinChange(const CrestronJoin& join)
{
    for (const auto& c : m_channels)
    {
        // A change reaches every feedback channel with the same kind, object id and join, so one
        // change can update several channels.
        if (!c->TakesFeedback() || c->GetValueType() != join.kind || c->m_objectId != join.objectId ||
            c->m_join != join.join)
            continue;
        if (join.kind == CCrestronCodec::JoinSerial)
        {
            // The text of state 0 of the bound items.
            m_poster.PostText(c->GetId(), EventSetItemText, 0,
                              CReportPoster::WideText(
                                  AnsiToWideN(join.text.data(), static_cast<int32_t>(join.text.size()))));
            continue;
        }
        // exchange stores the new value and returns the old one. An unchanged value posts nothing:
        // a 1 that follows a 1 is skipped. The stored value is also what an analog Press sends.
        if (c->m_value.exchange(join.value) == join.value)
            continue;
        if (c->m_mode == CCrestronChannel::ModePopup)
        {
            // The popup changes through the interface's own operations, posted into the ring.
            CDeviceEvent event =
                CDeviceEvent::Make(c->GetId(), join.value != 0 ? EventShowPopup : EventHidePopup);
            event.SetValueText(StrDup(c->m_popupName.c_str()));
            event.SetArgumentText(StrDup(c->m_pageName.c_str()));
            PostEvent(event);
        }
        else
        {
            m_poster.Post(c->GetId(), EventSetItemValue, join.value);
        }
    }
}

void CCrestronDevice::SendHeartbeat()
{
    const uint32_t now = Now();
    // A heartbeat goes out once more than 3000 ms have passed since the last one or since going
    // online; at exactly 3000 ms none is sent.
    if (platform::ElapsedMs(now, m_lastHeartbeat.load()) <= kHeartbeatPeriod)
        return;
    m_lastHeartbeat = now;
    SendPacket(CCrestronCodec::MakeHeartbeat(m_handle.load()));
}

bool CCrestronDevice::SendPacket(const std::vector<uint8_t>& packet)
{
    // The tick thread and the transport thread both send: the stream is theirs only under the lock.
    CCriticalSectionGuard guard(SendLock());
    // The stream is reset first, so each send carries this packet alone.
    m_out.Reset();
    m_out.PutBytes(packet.data(), static_cast<uint32_t>(packet.size()));
    return SendToTransport(m_out.Data(), m_out.Length());
}
