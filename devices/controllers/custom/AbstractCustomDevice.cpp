/*
 * Keeps the custom channels in the order they were added. Press, Release and Hold become sends of
 * a channel's bytes through the send pump. Update flushes the pump while online, and the pump is
 * told when the link is lost. Lookups scan the list and return the first match, so of several
 * channels with the same id the earliest wins.
 */
#include "devices/controllers/custom/AbstractCustomDevice.h"

#include "common/NerulanCriticalSection.h"

CAbstractCustomDevice::CAbstractCustomDevice()
{
    m_channels.reserve(16);
}

CAbstractCustomDevice::~CAbstractCustomDevice()
{
    // The transport's thread may be inside OnReceive: it stops before the buffer and channels go.
    DeleteTransport();
}

bool CAbstractCustomDevice::PostsReportKind(uint8_t, uint32_t length, const uint8_t* blob) const
{
    // An empty or null blob is never a feedback channel; its first byte alone decides.
    return length >= 1 && blob && blob[0] == CustomKindFeedback;
}

CCustomChannel* CAbstractCustomDevice::FindChannel(uint32_t id) const
{
    for (const auto& channel : m_channels)
        if (channel->GetId() == id)
            return channel.get();
    return nullptr;
}

CCustomChannel* CAbstractCustomDevice::FindChannel(uint32_t id, uint8_t kind) const
{
    for (const auto& channel : m_channels)
        if (channel->GetId() == id && channel->GetKind() == kind)
            return channel.get();
    return nullptr;
}

CCustomChannel* CAbstractCustomDevice::GetChannel(int32_t index) const
{
    // Any out-of-range index, negative ones included, gives null.
    if (index < 0 || index >= GetChannelCount())
        return nullptr;
    return m_channels[static_cast<size_t>(index)].get();
}

void CAbstractCustomDevice::AppendChannel(std::unique_ptr<CCustomChannel> channel)
{
    // m_feedback is set here and never cleared, so one feedback channel is enough for HasFeedback.
    if (channel->GetKind() == CustomKindFeedback)
        m_feedback = 1;
    m_channels.push_back(std::move(channel));
}

bool CAbstractCustomDevice::Update()
{
    if (GetState() == StateOnline)
        m_pump.Flush();
    return StandardUpdate();
}

void CAbstractCustomDevice::OnDisconnected()
{
    m_pump.OnLinkLost();
    StandardOnDisconnected();
}

void CAbstractCustomDevice::SendRepeated(const CCustomChannel& channel)
{
    const uint8_t* bytes = channel.GetBytes();
    uint32_t length = channel.GetByteLength();
    if (!bytes || length == 0)
        return;
    // A repeat count of 0 sends nothing and a count of 3 queues three copies. The flush sends what
    // the link takes now, and the rest waits for Update.
    for (uint8_t i = 0; i < channel.GetRepeatCount(); ++i)
        m_pump.Queue(0, bytes, length);
    m_pump.Flush();
}

bool CAbstractCustomDevice::Press(uint16_t channel, CNerulanValue* value)
{
    (void)value;
    CCustomChannel* found = FindChannel(channel, CustomKindPress);
    if (!found)
        return false;
    SendRepeated(*found);
    return true;
}

bool CAbstractCustomDevice::Release(uint16_t channel, CNerulanValue* value)
{
    (void)value;
    CCustomChannel* found = FindChannel(channel, CustomKindRelease);
    if (!found)
        return false;
    SendRepeated(*found);
    return true;
}

bool CAbstractCustomDevice::Hold(uint16_t channel, uint32_t elapsedMs)
{
    CCustomChannel* found = FindChannel(channel, CustomKindHold);
    if (!found)
        return false;
    // True for any hold channel, even when its held time has not reached the period yet and
    // nothing is sent.
    if (found->AddHeldTime(elapsedMs))
        SendRepeated(*found);
    return true;
}

bool CAbstractCustomDevice::SetValue(uint16_t channel, CNerulanValue* value)
{
    (void)channel;
    (void)value;
    // Custom channels carry fixed bytes, so there is no value to set.
    return false;
}

bool CAbstractCustomDevice::SendBytes(const uint8_t* bytes, uint32_t length)
{
    (void)bytes;
    (void)length;
    return false;
}
