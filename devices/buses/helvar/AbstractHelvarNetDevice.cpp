/*
 * Controls Helvar lighting through HelvarNet text messages. Presses and values are stored in
 * channels and sent at once when online, without a queue. Feedback channels for device states or
 * load level become poll entries, one per command and address, queried from Update when their
 * period is due. Received bytes are cut into replies, and each reply is applied to every feedback
 * channel it matches, posting only changes. The internal flag chooses both the message start and
 * the reply reader's options.
 */
#include "devices/buses/helvar/AbstractHelvarNetDevice.h"

#include <algorithm>
#include <cstring>

#include "common/InStreamFeed.h"
#include "common/NerulanValue.h"

namespace
{
constexpr uint8_t kDeviceStates = 110;
constexpr uint8_t kLoadLevel = 152;
// Device-state bits are read from a 32-bit result.
constexpr uint32_t kBitsInResult = 32;

bool SameAddress(const uint8_t* a, const uint8_t* b)
{
    return std::memcmp(a, b, 4) == 0;
}
} // namespace

// The same flag chooses the message start in Send and the reply reader's options.
CAbstractHelvarNetDevice::CAbstractHelvarNetDevice(bool internal)
    : m_internal(internal), m_replies(CHelvarNetCodec::ReplyOptions(internal))
{
}

CAbstractHelvarNetDevice::~CAbstractHelvarNetDevice()
{
    // The transport's thread stops before the streams and channels it uses go.
    DeleteTransport();
}

bool CAbstractHelvarNetDevice::AddChannel(uint32_t id, uint8_t valueType, uint8_t reportKind,
                                          uint8_t direction, uint32_t blobLength, const uint8_t* blob)
{
    CHelvarNetChannel* channel = m_channels.AddLoaded(id, valueType, reportKind, direction, blobLength, blob);
    const uint8_t command = channel->m_target.command;
    // The channel is always added; only periodic feedback channels with one of the two polled
    // commands make a poll entry.
    if (!channel->IsPeriodic() || !channel->TakesFeedback() ||
        (command != kDeviceStates && command != kLoadLevel))
        return true;
    // One entry per command and device: polled at the longest period asked for.
    bool found = false;
    // Example: channels for the same address and load level with periods 1000 and 5000 leave one
    // entry polled at 5000.
    for (PollEntry& entry : m_polls)
    {
        if (entry.command == command && SameAddress(entry.address, channel->m_target.address))
        {
            entry.period = std::max(entry.period, channel->GetPeriod());
            found = true;
        }
    }
    if (!found)
    {
        PollEntry entry;
        entry.command = command;
        std::memcpy(entry.address, channel->m_target.address, 4);
        entry.period = channel->GetPeriod();
        m_polls.push_back(entry);
    }
    return true;
}

void CAbstractHelvarNetDevice::PressOrRelease(uint16_t channel, uint8_t action, CNerulanValue* value)
{
    CHelvarNetChannel* c = m_channels.Find(channel);
    if (!c || !c->IsSentBy(action))
        return;
    // A value handed in is stored before sending; without one the stored value is left as it is.
    if (value)
        c->StoreValue(value->GetInt());
    Send(c->Target(), false);
}

bool CAbstractHelvarNetDevice::Press(uint16_t channel, CNerulanValue* value)
{
    PressOrRelease(channel, ActionPress, value);
    return false;
}

bool CAbstractHelvarNetDevice::Release(uint16_t channel, CNerulanValue* value)
{
    PressOrRelease(channel, ActionRelease, value);
    return false;
}

bool CAbstractHelvarNetDevice::SetValue(uint16_t channel, CNerulanValue* value)
{
    CHelvarNetChannel* c = m_channels.Find(channel);
    // The value is stored even when a set value is not sent, so a later press or release sends it;
    // only never-sent channels refuse it.
    if (!c || !value || c->GetDirection() == DirectionNeverSent)
        return false;
    c->StoreValue(value->GetInt());
    if (c->IsSentBy(ActionSetValue))
        Send(c->Target(), false);
    return false;
}

void CAbstractHelvarNetDevice::Send(const HelvarNetTarget& target, bool query)
{
    // The number is taken under the send lock and advances even when the message is then dropped
    // for being offline or without a transport; nothing is kept to send later.
    CCriticalSectionGuard guard(SendLock());
    std::string message = CHelvarNetCodec::Begin(m_internal, m_sequence++);
    CHelvarNetCodec::WriteMessage(message, target, query);
    if (GetState() != StateOnline || !m_transport)
        return;
    SendToTransport(reinterpret_cast<const uint8_t*>(message.data()), static_cast<uint32_t>(message.size()));
}

bool CAbstractHelvarNetDevice::Update()
{
    // Offline, the standard update handles connecting; polls run only while online.
    if (GetState() != StateOnline)
        return StandardUpdate();
    DispatchEvents();
    SendQueries();
    return true;
}

void CAbstractHelvarNetDevice::SendQueries()
{
    const uint32_t now = Now();
    for (PollEntry& entry : m_polls)
    {
        if (!entry.periodic.Due(now, entry.period))
            continue;
        HelvarNetTarget target;
        target.command = entry.command;
        std::memcpy(target.address, entry.address, 4);
        Send(target, true);
        // The send time is read after sending, so the next due time counts from when the query
        // went out.
        entry.periodic.Sent(Now());
    }
}

void CAbstractHelvarNetDevice::OnConnected()
{
    // A new link starts with nothing of the old one's bytes.
    m_in.Reset();
    // Online straight away: no probe or answer is waited for.
    m_state = StateOnline;
}

void CAbstractHelvarNetDevice::OnDisconnected()
{
    m_state = StateIdle;
}

void CAbstractHelvarNetDevice::OnReceive(const uint8_t* bytes, uint32_t length)
{
    // Datagrams IsOwnDatagram reports are ignored before any byte reaches the stream.
    if (!bytes || IsOwnDatagram())
        return;
    // In pieces that always fit: the reader leaves at most the longest reply in the stream.
    std::string text;
    auto takeReplies = [&]()
    {
        while (m_replies.Next(m_in, text))
        {
            HelvarNetReply reply;
            // Replies that fail to parse or report an error change nothing.
            if (CHelvarNetCodec::ParseReply(text.data(), text.size(), reply) && !reply.error)
                ApplyReply(reply);
        }
    };
    FeedInPieces(m_in, bytes, length, static_cast<uint32_t>(CHelvarNetCodec::kMaxReply), takeReplies);
}

void CAbstractHelvarNetDevice::ApplyReply(const HelvarNetReply& reply)
{
    // Every feedback channel is checked, so one reply can update several channels.
    for (const auto& c : m_channels)
    {
        if (!c->TakesFeedback())
            continue;
        const HelvarNetTarget& t = c->m_target;
        switch (reply.command)
        {
        case 11:
        case 12:
        {
            // Command 11 matches by group, 12 by address; block must match too. The scene replaces
            // bits 8 to 15 only. Example: value 0x0305 with scene 7 becomes 0x0705.
            const bool same = reply.command == 11 ? static_cast<uint32_t>(reply.group) == t.group
                                                  : SameAddress(reply.address, t.address);
            if (t.command == reply.command && same && c->Block() == static_cast<uint8_t>(reply.block))
                Apply(*c, (c->m_value.load() & ~0xFF00) | ((reply.scene & 0xFF) << 8));
            break;
        }
        case 13:
            if (t.command == 13 && static_cast<uint32_t>(reply.group) == t.group)
                Apply(*c, reply.level);
            break;
        case 14:
        case kLoadLevel:
            // Channels of either command at the address take either reply: command 14 gives its
            // level, the load level reply its result.
            if ((t.command == 14 || t.command == kLoadLevel) && SameAddress(reply.address, t.address))
                Apply(*c, reply.command == 14 ? reply.level : reply.result);
            break;
        case kDeviceStates:
            if (t.command == kDeviceStates && SameAddress(reply.address, t.address))
            {
                // Bit numbers past the result's 32 bits read as 0.
                const int32_t bit =
                    c->m_bit < kBitsInResult ? (static_cast<uint32_t>(reply.result) >> c->m_bit) & 1 : 0;
                Apply(*c, bit);
            }
            break;
        default:
            break;
        }
    }
}

void CAbstractHelvarNetDevice::Apply(CHelvarNetChannel& channel, int32_t value)
{
    // Posts only when the value differs from the one the channel keeps.
    m_poster.PostIfChanged(channel, channel.m_value, value);
}
