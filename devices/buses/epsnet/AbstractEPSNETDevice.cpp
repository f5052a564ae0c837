/*
 * Runs an EPSNET station over a transport. Channels loaded from blobs are written by press,
 * release and set-value, and channels that take feedback are read back in blocks from
 * CEpsnetReadPlan, each block polled on its own period. Every frame gets a fresh sequence and goes
 * through a send pump that pops entries on send with at least kSendGap between them. A read's
 * sequence marks its block pending until the reply with that sequence arrives. Connect sets the
 * state to connecting, a fixed frame with third byte 0 sets it online, link loss sets it idle, and
 * Update acts on it.
 */
#include "devices/buses/epsnet/AbstractEPSNETDevice.h"

#include <vector>

#include "common/NerulanValue.h"
#include "devices/base/AbstractTransport.h"
#include "devices/buses/epsnet/EpsnetCodec.h"
#include "platform/Clock.h"

namespace
{
SendPumpRules EpsnetRules()
{
    SendPumpRules rules;
    rules.pop = PopRule::OnSend;
    rules.minGap = CAbstractEPSNETDevice::kSendGap;
    return rules;
}
} // namespace

CAbstractEPSNETDevice::CAbstractEPSNETDevice() : m_pump(*this, m_queue, EpsnetRules()) {}

CAbstractEPSNETDevice::~CAbstractEPSNETDevice()
{
    DeleteTransport();
}

uint16_t CAbstractEPSNETDevice::TakeSequence()
{
    CCriticalSectionGuard guard(SendLock());
    // Under the send lock, so two threads never take the same sequence; the stored value advances,
    // and its wire form is returned.
    m_sequence = CEpsnetCodec::NextSequence(m_sequence);
    return CEpsnetCodec::WireSequence(m_sequence);
}

void CAbstractEPSNETDevice::SetPollPeriod(uint32_t period)
{
    // Kept for blocks that EndChannels builds later, and applied to those already built.
    m_pollPeriod = period;
    for (const auto& block : m_blocks)
        block->poll.SetPeriod(period);
}

bool CAbstractEPSNETDevice::Connect()
{
    if (!m_transport)
        return false;
    m_lastAttempt = Now();
    m_state = StateConnecting;
    // The socket stays open while the station is silent: then the connect frame goes again.
    const uint8_t link = m_transport->GetLinkState();
    if (link == CAbstractTransport::LinkConnected)
        SendConnect();
    else if (link == CAbstractTransport::LinkClosed)
        m_transport->Connect();
    // Always false: the station goes online only through its answer in OnDatagram. A link that is
    // neither connected nor closed is left to finish.
    return false;
}

void CAbstractEPSNETDevice::SendConnect()
{
    CCriticalSectionGuard guard(SendLock());
    std::vector<uint8_t> message;
    CEpsnetCodec::WriteConnect(message, TakeSequence(), m_station);
    SendToTransport(message.data(), static_cast<uint32_t>(message.size()));
}

bool CAbstractEPSNETDevice::AddChannel(uint32_t id, uint8_t valueType, uint8_t reportKind, uint8_t direction,
                                       uint32_t blobLength, const uint8_t* blob)
{
    auto channel = std::make_unique<CEPSNETChannel>(id, valueType, reportKind, direction);
    channel->Load(blob, blobLength);
    // An unusable channel is dropped, but true is still returned.
    if (channel->IsUsable())
        m_channels.Add(std::move(channel));
    return true;
}

// Must follow the last AddChannel. The blocks are rebuilt from the feedback channels present at
// that point, and each block starts with the current poll period.
void CAbstractEPSNETDevice::EndChannels()
{
    std::vector<EpsnetValueSpan> spans;
    for (const auto& c : m_channels)
    {
        if (c->TakesFeedback())
            spans.push_back({c->m_area, c->m_address, static_cast<uint8_t>(c->Size())});
    }
    m_blocks.clear();
    for (const EpsnetBlockRange& range : CEpsnetReadPlan::Build(spans))
    {
        auto block = std::make_unique<ReadBlock>();
        block->range = range;
        block->poll.SetPeriod(m_pollPeriod);
        m_blocks.push_back(std::move(block));
    }
}

bool CAbstractEPSNETDevice::Write(CEPSNETChannel* channel, uint8_t action, CNerulanValue* value)
{
    if (!channel || !channel->IsSentBy(action))
        return false;
    // A press or release without a value sends the channel's stored raw value, while a set-value
    // needs a value.
    if (!value && action == ActionSetValue)
        return false;
    const uint64_t raw = value ? channel->Encode(*value) : channel->m_raw.load();
    return WriteChannel(*channel, raw);
}

bool CAbstractEPSNETDevice::Press(uint16_t channel, CNerulanValue* value)
{
    Write(m_channels.Find(channel), ActionPress, value);
    return false;
}

bool CAbstractEPSNETDevice::Release(uint16_t channel, CNerulanValue* value)
{
    return Write(m_channels.Find(channel), ActionRelease, value);
}

bool CAbstractEPSNETDevice::SetValue(uint16_t channel, CNerulanValue* value)
{
    return Write(m_channels.Find(channel), ActionSetValue, value);
}

bool CAbstractEPSNETDevice::WriteChannel(const CEPSNETChannel& channel, uint64_t raw)
{
    CCriticalSectionGuard guard(SendLock());
    const uint16_t wire = TakeSequence();
    std::vector<uint8_t> message;
    if (channel.GetValueType() == ValueBool)
    {
        CEpsnetCodec::WriteBit(message, wire, m_station, channel.m_area, channel.m_address, channel.m_bit,
                               raw != 0);
    }
    else
    {
        uint8_t bytes[8];
        const int32_t size = channel.Size();
        // Low byte first: raw 0x1234 in a two-byte channel goes out as 34 12.
        for (int32_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(raw >> (8 * i));
        CEpsnetCodec::WriteBytes(message, wire, m_station, channel.m_area, channel.m_address, bytes,
                                 static_cast<uint8_t>(size));
    }
    // The queue entry is tagged with the sequence, and Poll looks for that tag with ContainsTag.
    return m_pump.Queue(wire, message.data(), static_cast<uint32_t>(message.size()));
}

void CAbstractEPSNETDevice::Poll()
{
    const uint32_t now = Now();
    for (const auto& block : m_blocks)
    {
        if (!block->poll.IsDue(now))
            continue;
        const uint16_t pending = block->pending;
        if (pending == 0)
        {
            CCriticalSectionGuard guard(SendLock());
            const uint16_t wire = TakeSequence();
            std::vector<uint8_t> message;
            CEpsnetCodec::WriteRead(message, wire, m_station, block->range.area, block->range.start,
                                    static_cast<uint8_t>(block->range.length));
            // The mark is set before queuing and cleared again if Queue refuses, so a block holds
            // a pending mark only while its request can still go out or be answered.
            block->pending = wire;
            if (!m_pump.Queue(wire, message.data(), static_cast<uint32_t>(message.size())))
                block->pending = 0;
            // The poll time moves on even when queuing failed, so the next attempt waits a full
            // period.
            block->poll.Polled(now);
        }
        else if (platform::ElapsedMs(now, block->poll.GetLast()) > kReadTimeout &&
                 !m_queue.ContainsTag(pending))
        {
            // Sent and never answered: asked again on a later pass. A request still waiting in
            // the queue keeps its mark, so no block is queued twice.
            uint16_t expected = pending;
            // Clears the mark only if it still holds the timed-out sequence, because a reply on
            // the transport thread may already have cleared it.
            block->pending.compare_exchange_strong(expected, 0);
        }
    }
}

void CAbstractEPSNETDevice::OnDataReply(uint16_t sequence, const uint8_t* data, size_t count)
{
    for (const auto& block : m_blocks)
    {
        uint16_t expected = sequence;
        // The first block whose mark equals the reply's sequence takes the reply. Clearing the
        // mark means a repeat of the same reply no longer matches this block.
        if (!block->pending.compare_exchange_strong(expected, 0))
            continue;
        const EpsnetBlockRange& range = block->range;
        // A reply of the wrong length is dropped; the block stays cleared and is read again on its
        // next period.
        if (count != range.length)
            return;
        for (const auto& c : m_channels)
        {
            if (c->m_area != range.area || !c->TakesFeedback() || c->m_address < range.start)
                continue;
            const size_t offset = c->m_address - range.start;
            // The offset counts from the block start. In a block starting at 100 with length 10, a
            // four-byte channel at 108 gets offset 8, and since 8 + 4 > 10 it is skipped.
            if (offset + static_cast<size_t>(c->Size()) > count)
                continue;
            const uint64_t raw = c->Decode(data + offset);
            m_poster.PostIfChanged(c->GetId(), EventSetItemValue, c->m_raw, raw, c->ToDouble(raw));
        }
        return;
    }
}

void CAbstractEPSNETDevice::OnDatagram(const uint8_t* bytes, uint32_t length)
{
    std::vector<EpsnetFrame> frames;
    CEpsnetCodec::ParseDatagram(bytes, length, frames);
    for (const EpsnetFrame& frame : frames)
    {
        // One datagram may carry several frames. A fixed frame with third byte 0 brings the
        // station online, and a variable frame starting with kReplyRead carries read data after
        // that first byte.
        if (frame.kind == EpsnetFrame::Fixed && frame.fixed[2] == 0)
            m_state = StateOnline;
        else if (frame.kind == EpsnetFrame::Variable && !frame.data.empty() &&
                 frame.data[0] == CEpsnetCodec::kReplyRead)
            OnDataReply(frame.sequence, frame.data.data() + 1, frame.data.size() - 1);
    }
}

bool CAbstractEPSNETDevice::Update()
{
    switch (GetState())
    {
    case StateOnline:
        DispatchEvents();
        Poll();
        PumpQueue();
        break;
    case StateConnecting:
        EndConnectingAfterWait();
        break;
    default:
        // Idle: what was queued for the old session goes, and the station is connected again
        // (the connect frame goes at once when the socket is still open).
        Disconnect();
        Connect();
        break;
    }
    return true;
}

void CAbstractEPSNETDevice::OnConnected()
{
    // The socket has just opened, so the connect frame goes out at once.
    SendConnect();
}

void CAbstractEPSNETDevice::OnDisconnected()
{
    // Going idle makes the next Update disconnect and connect again, and the pump is told the link
    // is gone.
    m_state = StateIdle;
    m_pump.OnLinkLost();
}
