/*
 * Drives modules on one link through the pump of its base. AddChannel records per module which
 * requests Poll is to queue; OnLinkUp marks each configured module unused and queues a discovery,
 * a discovery answer of 1 queues a version request, and the version answer sets the module's type
 * and makes it used. Polls and writes reach used modules only. A reply releases the queue head
 * only when it matches the head's module and request, and OnAnswer then applies it to the module's
 * channels through the poster.
 */
#include "devices/buses/shturman/AbstractShturmanD12SS20Device.h"

#include "common/NerulanValue.h"
#include "common/StringFunctions.h"

namespace
{
using Codec = CShturmanD12SS20Codec;

const Codec kCodec;
// The channel kind that shows a module's clock: its feedback is a time text.
constexpr uint8_t kTimeKind = 15;

SendPumpRules D12SS20Rules()
{
    SendPumpRules rules;
    // Writes go in with tag 0, which OnReply never matches, so this rule lets them leave the queue
    // once sent.
    rules.pop = PopRule::OnSendTagZero;
    rules.answerTimeout = CAbstractShturmanD12SS20Device::kAnswerTimeout;
    // No resend: an unanswered request is dropped at its time-out.
    rules.resends = 0;
    return rules;
}
} // namespace

CAbstractShturmanD12SS20Device::CAbstractShturmanD12SS20Device()
    : CAbstractShturmanDevice(kCodec, D12SS20Rules())
{
}

CAbstractShturmanD12SS20Device::~CAbstractShturmanD12SS20Device()
{
    // The transport's thread may still call in: it stops before the channels and modules go.
    DeleteTransport();
}

bool CAbstractShturmanD12SS20Device::PostsReportKind(uint8_t direction, uint32_t length,
                                                     const uint8_t* blob) const
{
    return LoadedChannelPostsReportKind<CShturmanD12SS20Channel>(direction, length, blob);
}

bool CAbstractShturmanD12SS20Device::AddChannel(uint32_t id, uint8_t valueType, uint8_t reportKind,
                                                uint8_t direction, uint32_t blobLength, const uint8_t* blob)
{
    auto channel = std::make_unique<CShturmanD12SS20Channel>(id, valueType, reportKind, direction);
    channel->Load(blob, blobLength);
    // The module index is checked before it indexes m_modules; a refused channel is not kept.
    if (!channel->m_loaded || channel->m_module >= CShturmanChannel::kModules)
        return false;
    Module& module = m_modules[channel->m_module];
    // Set for send-only channels too, so OnLinkUp discovers the module.
    module.configured = true;
    // Only feedback channels add requests to the poll; a kind without a case adds none.
    if (channel->TakesFeedback())
    {
        switch (channel->m_kind)
        {
        case 0:
            module.pollStatus = true;
            break;
        case 1:
            module.pollBits = true;
            break;
        case 18:
            module.pollValue = true;
            break;
        case 16:
        case 17:
            module.pollPair = true;
            break;
        case kTimeKind:
            module.pollTime = true;
            break;
        default:
            break;
        }
    }
    m_channels.Add(std::move(channel));
    return true;
}

bool CAbstractShturmanD12SS20Device::Enqueue(int32_t tag, const std::vector<uint8_t>& frame)
{
    // Silent modules must not let the queue grow without bound.
    if (m_queue.GetCount() >= kQueueCapacity)
        return false;
    const auto length = static_cast<uint32_t>(frame.size());
    return tag == 0 ? m_pump.Queue(0, frame.data(), length) : m_pump.QueueOnce(tag, frame.data(), length);
}

bool CAbstractShturmanD12SS20Device::QueueRequest(uint8_t module, uint8_t request)
{
    // OnReply reads the head's tag back as the module above the low byte and the request in the
    // low byte.
    return Enqueue(TagOf(module, request), Codec::Frame(module, Codec::RequestCommand(request)));
}

bool CAbstractShturmanD12SS20Device::QueueCommand(const CShturmanD12SS20Channel& channel, uint8_t kind,
                                                  uint8_t v)
{
    uint8_t command = 0;
    std::vector<uint8_t> arguments;
    // Writes reach used modules only, so the type here is the one the version answer set; false
    // when the codec cannot build the command, and nothing is queued.
    if (!Codec::Command(kind, channel.m_subIndex, v, channel.m_second, m_modules[channel.m_module].type,
                        command, arguments))
        return false;
    return Enqueue(0, Codec::Frame(channel.m_module, command, arguments));
}

// The first channel with this address and action decides: a never-sent one or an unused module
// ends the search with false. It sends the stored value, which SetValue may have set.
bool CAbstractShturmanD12SS20Device::PressOrRelease(uint16_t channel, uint8_t action)
{
    for (const auto& c : m_channels)
    {
        if (c->GetAddressChannel() != channel || c->GetAction() != action)
            continue;
        if (c->GetDirection() == DirectionNeverSent || !m_modules[c->m_module].used)
            return false;
        return QueueCommand(*c, c->m_kind, c->m_value);
    }
    return false;
}

bool CAbstractShturmanD12SS20Device::SetValue(uint16_t channel, CNerulanValue* value)
{
    for (const auto& c : m_channels)
    {
        if (c->GetAddressChannel() != channel || c->GetValueType() != ValueInt32)
            continue;
        if (!value || c->GetDirection() == DirectionNeverSent || !m_modules[c->m_module].used)
            return false;
        // Only the low byte is kept: 300 sends 44.
        const auto a = static_cast<uint8_t>(value->GetUInt());
        if (c->GetAction() != ActionSetValue)
        {
            // Sent by the next Press or Release.
            c->m_value = a;
            return true;
        }
        // Of SetValue channels, only kinds 0 and 18 send at once.
        if (c->m_kind != 0 && c->m_kind != 18)
            return false;
        return QueueCommand(*c, c->m_kind, a);
    }
    return false;
}

void CAbstractShturmanD12SS20Device::Poll()
{
    // Nothing is queued until m_poll says a cycle is due.
    if (!m_poll.Due(Now()))
        return;
    for (uint8_t m = 0; m < CShturmanChannel::kModules; ++m)
    {
        const Module& module = m_modules[m];
        if (!module.used)
            continue;
        // The old modules have no bits and value requests.
        const bool isNew = module.type == Codec::kTypeNew;
        if (module.pollStatus)
            QueueRequest(m, Codec::TagStatus);
        if (module.pollValue && isNew)
            QueueRequest(m, Codec::TagValue);
        if (module.pollPair)
            QueueRequest(m, Codec::TagPair);
        if (module.pollTime)
            QueueRequest(m, Codec::TagTime);
        if (module.pollBits && isNew)
            QueueRequest(m, Codec::TagBits);
    }
}

void CAbstractShturmanD12SS20Device::OnLinkUp()
{
    for (uint8_t m = 0; m < CShturmanChannel::kModules; ++m)
    {
        if (!m_modules[m].configured)
            continue;
        // Until the version answer comes back, polls and writes skip the module.
        m_modules[m].used = false;
        QueueRequest(m, Codec::TagDiscovery);
    }
}

// The count drops the module byte, the length and the checksum: a 7-byte frame gives 4 reply bytes
// from frame + 2; the high bit of the first byte is not part of the module.
void CAbstractShturmanD12SS20Device::OnFrame(const uint8_t* frame, int32_t size)
{
    // A frame: the module's byte, the length, the reply, the checksum.
    OnReply(frame[0] & 0x7F, frame + 2, size - 3);
}

void CAbstractShturmanD12SS20Device::OnReply(uint8_t module, const uint8_t* reply, int32_t count)
{
    // Only the answer of the head's module, while it waits, and long enough for its request,
    // releases the head; anything else is not an answer.
    if (m_pump.GetState() != CSendPump::Waiting)
        return;
    const int32_t head = m_queue.PeekTag();
    // An empty queue or a tag-0 command at the head takes no reply.
    if (head == 0 || (head >> 8) != module)
        return;
    const auto request = static_cast<uint8_t>(head & 0xFF);
    // A reply shorter than the request needs, or one the pump does not accept, leaves the head
    // waiting.
    if (count < Codec::MinimumReply(request) || !m_pump.Accept(head))
        return;
    OnAnswer(request, module, reply, count);
}

void CAbstractShturmanD12SS20Device::OnAnswer(uint8_t request, uint8_t module, const uint8_t* reply,
                                              int32_t count)
{
    Module& record = m_modules[module];
    if (request == Codec::TagDiscovery)
    {
        // Any other first byte leaves the module unused until the next link-up.
        if (reply[0] == 1)
            QueueRequest(module, Codec::TagVersion);
        return;
    }
    if (request == Codec::TagVersion)
    {
        record.type = Codec::TypeOfVersion(Codec::Version(reply));
        record.used = true;
        return;
    }
    // Answers of modules not yet discovered are dropped.
    if (!record.used)
        return;
    switch (request)
    {
    case Codec::TagStatus:
        // Reply byte i goes to sub-index i of the module's kind 0 and 1 channels.
        for (int32_t i = 0; i < count; ++i)
            ApplyStatus(module, static_cast<uint8_t>(i), reply[i]);
        break;
    case Codec::TagValue:
        // The reply belongs to the first value channel: when that one only sends, nobody takes it.
        if (CShturmanD12SS20Channel* c = FirstOfKind(module, 18, false); c && c->TakesFeedback())
            m_poster.StoreAndPost(c->GetId(), c->GetReportKind(), c->m_value, reply[0]);
        break;
    case Codec::TagPair:
        // Kind 16 takes reply byte 1 and kind 17 byte 4.
        if (CShturmanD12SS20Channel* c = FirstOfKind(module, 16))
            m_poster.PostIfChanged(*c, c->m_value, reply[1]);
        if (CShturmanD12SS20Channel* c = FirstOfKind(module, 17))
            m_poster.PostIfChanged(*c, c->m_value, reply[4]);
        break;
    case Codec::TagTime:
        PostTime(module, reply);
        break;
    case Codec::TagBits:
    {
        // Bytes are read in the order 1, 0, 3, 2, 5, 4, four low bits each: byte 1 gives
        // sub-indexes 1 to 4, byte 0 gives 5 to 8, and byte 4 ends at 24.
        static const int kOrder[] = {1, 0, 3, 2, 5, 4};
        int k = 0;
        for (int byte : kOrder)
        {
            for (int bit = 0; bit < 4; ++bit, ++k)
                ApplyStatus(module, static_cast<uint8_t>(k + 1), (reply[byte] >> bit) & 1);
        }
        break;
    }
    default:
        break;
    }
}

CShturmanD12SS20Channel* CAbstractShturmanD12SS20Device::FirstOfKind(uint8_t module, uint8_t kind,
                                                                     bool skipSendOnly) const
{
    // Returns the first match in channel order; skipSendOnly passes over channels that take no
    // feedback.
    for (const auto& c : m_channels)
    {
        if (c->m_module == module && c->m_kind == kind && (!skipSendOnly || c->TakesFeedback()))
            return c.get();
    }
    return nullptr;
}

void CAbstractShturmanD12SS20Device::PostTime(uint8_t module, const uint8_t* reply)
{
    CShturmanD12SS20Channel* c = FirstOfKind(module, kTimeKind);
    if (!c)
        return;
    // Built from the first three reply bytes.
    const std::string text = Codec::TimeText(reply[0], reply[1], reply[2]);
    // The time shows as the text of state 0 of the bound items.
    m_poster.PostText(c->GetId(), EventSetItemText, 0,
                      CReportPoster::WideText(AnsiToWideN(text.data(), static_cast<int32_t>(text.size()))));
}

void CAbstractShturmanD12SS20Device::ApplyStatus(uint8_t module, uint8_t subIndex, uint8_t value)
{
    for (const auto& c : m_channels)
    {
        // Every matching channel takes the value, not only the first.
        if (c->m_module == module && c->m_subIndex == subIndex && (c->m_kind == 0 || c->m_kind == 1))
            c->TakeFeedback(m_poster, value);
    }
}
