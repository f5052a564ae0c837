/*
 * Sends SmartBus frames for channels loaded from blobs and takes in their answers. A channel goes
 * out on press, release, value set or its period, as a frame built from its address, value byte
 * and audio fields, queued in the send pump as often as the channel repeats. Received bytes are
 * scanned into frames and decoded into updates that store and post channel values or texts, after
 * which the reply's tag releases the waiting head of the queue.
 */
#include "devices/buses/smartbus/AbstractSmartBusDevice.h"

#include <cstring>
#include <utility>

#include "common/NerulanValue.h"
#include "devices/toolkit/ReportPoster.h"
#include "platform/FloatToInt.h"

namespace
{
constexpr uint8_t kAudioKind = 11;
constexpr uint8_t kGroupKind = 12;
constexpr uint8_t kEveryNumber = 255;
constexpr uint8_t kFirstSourceNumber = 132;
constexpr uint8_t kVolumeNumber = 129;
constexpr uint8_t kValueTypeBool = 1;
constexpr uint8_t kValueTypeInt32 = 6;

// Audio source numbers whose updates are posted as text instead of a value, even when the update
// is not marked as text.
bool IsTextNumber(uint8_t number)
{
    return number == 133 || number == 134 || (number >= 137 && number <= 140);
}

// Bool channels send 1 for any value but 0; the others send the low byte of the value as int32, so
// 300.0 becomes 44.
uint8_t ValueByte(uint8_t valueType, float value)
{
    if (valueType == kValueTypeBool)
        return value != 0 ? 1 : 0;
    return static_cast<uint8_t>(platform::FloatToInt32(value));
}
} // namespace

SendPumpRules CAbstractSmartBusDevice::Rules()
{
    SendPumpRules rules;
    rules.pop = PopRule::OnAnswer;
    rules.answerTimeout = 500; // at least 501 ms
    rules.resends = 3;         // four sends in all
    // A lost link empties the queue, and the state and the resend count start over with it.
    rules.clearOnLinkLoss = true;
    return rules;
}

CAbstractSmartBusDevice::CAbstractSmartBusDevice() = default;

CAbstractSmartBusDevice::~CAbstractSmartBusDevice()
{
    // The transport's thread ends before anything it calls into goes.
    DeleteTransport();
}

bool CAbstractSmartBusDevice::AddChannel(uint32_t id, uint8_t valueType, uint8_t reportKind,
                                         uint8_t direction, uint32_t blobLength, const uint8_t* blob)
{
    // False when AddLoaded gives no channel, so a blob that does not load adds nothing.
    return m_channels.AddLoaded(id, valueType, reportKind, direction, blobLength, blob) != nullptr;
}

bool CAbstractSmartBusDevice::SendByAction(uint16_t channel, CNerulanValue* value, uint8_t action)
{
    // The stored value is sent when no value comes; true once the channel is sent by this action,
    // even if BuildFrame then refuses the frame.
    CSmartBusChannel* c = m_channels.Find(channel);
    if (!c || !c->IsSentBy(action))
        return false;
    SendChannel(*c, value ? value->GetFloat() : c->m_value.load());
    return true;
}

bool CAbstractSmartBusDevice::Press(uint16_t channel, CNerulanValue* value)
{
    return SendByAction(channel, value, ActionPress);
}

bool CAbstractSmartBusDevice::Release(uint16_t channel, CNerulanValue* value)
{
    return SendByAction(channel, value, ActionRelease);
}

bool CAbstractSmartBusDevice::SetValue(uint16_t channel, CNerulanValue* value)
{
    // A value set without a value sends nothing, unlike Press and Release, which fall back to the
    // stored value.
    if (!value)
        return false;
    return SendByAction(channel, value, ActionSetValue);
}

const CSmartBusChannel* CAbstractSmartBusDevice::FindChannel(uint8_t kind, uint8_t subnet, uint8_t device,
                                                             uint8_t number) const
{
    // The first match wins: of two channels with the same kind, subnet, device and number, only
    // the earlier is ever found.
    for (const auto& c : m_channels)
    {
        if (c->m_kind == kind && c->m_subnet == subnet && c->m_device == device && c->m_number == number)
            return c.get();
    }
    return nullptr;
}

void CAbstractSmartBusDevice::SendChannel(const CSmartBusChannel& channel, float value)
{
    std::vector<uint8_t> frame;
    if (!BuildFrame(channel, value, frame))
        return;
    // Each copy is queued separately with the op code as tag; a repeat of 0 queues none.
    for (uint8_t copy = 0; copy < channel.m_repeat; ++copy)
        m_pump.Queue(channel.m_opCode, frame.data(), static_cast<uint32_t>(frame.size()));
}

bool CAbstractSmartBusDevice::BuildFrame(const CSmartBusChannel& channel, float value,
                                         std::vector<uint8_t>& frame)
{
    // Only sendable bool and int32 channels get a frame; false leaves nothing queued.
    if (channel.GetDirection() == DirectionNeverSent ||
        (channel.GetValueType() != kValueTypeBool && channel.GetValueType() != kValueTypeInt32))
        return false;
    SmartBusCommand command;
    command.opCode = channel.m_opCode;
    command.subnet = channel.m_subnet;
    command.device = channel.m_device;
    command.number = channel.m_number;
    command.value = ValueByte(channel.GetValueType(), value);
    command.extra = channel.m_extra;
    command.zone = channel.m_zone;
    command.source = channel.m_source;
    if (channel.m_kind == kGroupKind)
    {
        // The group command carries numbers 1 and 3 to 8 at once: the others keep their values.
        static const uint8_t kNumbers[7] = {1, 3, 4, 5, 6, 7, 8};
        // A slot takes the stored value of the group channel with that number, or the new value
        // when there is none or it is this channel: sending number 3 as 50 while number 1 holds 20
        // and no number 4 exists gives 20, 50, 50 for numbers 1, 3 and 4.
        for (int i = 0; i < 7; ++i)
        {
            const CSmartBusChannel* other =
                kNumbers[i] == channel.m_number
                    ? nullptr
                    : FindChannel(kGroupKind, channel.m_subnet, channel.m_device, kNumbers[i]);
            command.group[i] =
                other ? static_cast<uint8_t>(platform::FloatToInt32(other->m_value.load())) : command.value;
        }
    }
    // A link with a prefix (UDP) writes it as the frame leaves: the local address it carries may
    // not be known yet while the network comes up.
    return SmartBusWriteFrame(frame, command);
}

bool CAbstractSmartBusDevice::Update()
{
    // The standard update runs on every tick and gives the result; the periodic pass and the pump
    // run only while online.
    const bool result = StandardUpdate();
    if (GetState() == StateOnline)
    {
        PeriodicPass();
        m_pump.Pump();
    }
    return result;
}

void CAbstractSmartBusDevice::PeriodicPass()
{
    const uint32_t now = Now();
    for (const auto& c : m_channels)
    {
        // A module that stays silent keeps each frame about two seconds (four sends): the
        // channel's frames wait in the queue once (CPeriodicSend).
        if (c->GetAction() != ActionPeriodic || !c->m_periodic.Take(now, c->GetPeriod(), m_queue, c->GetId()))
            continue;
        // The frame carries the stored value; the channel's id and repeat count go with it to the
        // pump.
        std::vector<uint8_t> frame;
        if (BuildFrame(*c, c->m_value.load(), frame))
            m_pump.QueueFor(c->GetId(), c->m_opCode, frame.data(), static_cast<uint32_t>(frame.size()),
                            c->m_repeat);
    }
}

void CAbstractSmartBusDevice::OnConnected()
{
    StandardOnConnected();
}

void CAbstractSmartBusDevice::OnDisconnected()
{
    StandardOnDisconnected();
    m_pump.OnLinkLost();
}

void CAbstractSmartBusDevice::OnReceive(const uint8_t* bytes, uint32_t length)
{
    // A null or empty read is ignored before anything reaches the stream.
    if (!bytes || length == 0)
        return;
    m_in.Append(bytes, static_cast<int32_t>(length));
    const uint8_t* frameBytes = nullptr;
    int32_t frameLength = 0;
    while (m_scanner.Next(m_in, frameBytes, frameLength))
    {
        SmartBusFrame frame;
        // A frame that does not parse is skipped, and scanning goes on with the next.
        if (SmartBusReadFrame(frameBytes, frameLength, frame))
            OnFrame(frame);
    }
}

void CAbstractSmartBusDevice::OnFrame(const SmartBusFrame& frame)
{
    // One frame may carry several updates; a negative release tag means it answers no queued
    // request.
    SmartBusReply reply;
    smartbus::DecodeReply(frame, reply);
    for (const SmartBusUpdate& update : reply.updates)
        UpdateChannels(update);
    // The head is released after the channels took the answer's values.
    if (reply.releaseTag >= 0)
        m_pump.Accept(reply.releaseTag);
}

void CAbstractSmartBusDevice::PostValue(uint32_t channel, float value)
{
    CReportPoster(*this).Post(channel, EventSetItemValue, value);
}

void CAbstractSmartBusDevice::PostText(uint32_t channel, const SmartBusUpdate& update)
{
    CReportPoster::WideText text;
    // Without text a null text is posted, so the channel still gets a text event; with text, a
    // copy ending in a zero.
    if (update.hasText)
    {
        text.reset(new char16_t[update.text.size() + 1]);
        std::memcpy(text.get(), update.text.data(), update.text.size() * sizeof(char16_t));
        text[update.text.size()] = 0;
    }
    CReportPoster(*this).PostText(channel, EventSetItemText, 0, std::move(text));
}

void CAbstractSmartBusDevice::UpdateChannels(const SmartBusUpdate& update)
{
    // Only channels that take feedback and share the update's subnet, device and kind are reached;
    // one update can reach several channels.
    for (const auto& c : m_channels)
    {
        if (c->m_subnet != update.subnet || c->m_device != update.device || c->m_kind != update.kind ||
            !c->TakesFeedback())
            continue;
        if (c->m_number == update.number)
        {
            // Audio source updates (number 132 and up) need the key to match the channel's source
            // and are posted without being stored.
            if (update.kind == kAudioKind && update.number >= kFirstSourceNumber)
            {
                if (update.key != c->m_source)
                    continue;
                if (update.isText || IsTextNumber(update.number))
                    PostText(c->GetId(), update);
                else
                    PostValue(c->GetId(), update.value);
                continue;
            }
            if (update.kind == kAudioKind && update.key != c->m_zone)
                continue;
            // Volume is converted from the device's scale before it is stored and posted.
            const float value = update.kind == kAudioKind && update.number == kVolumeNumber
                                    ? smartbus::VolumeFromDevice(update.value)
                                    : update.value;
            c->m_value = value;
            PostValue(c->GetId(), value);
        }
        else if (update.number == kEveryNumber)
        {
            // Number 255 posts the update's value to every matching channel without storing it.
            PostValue(c->GetId(), update.value);
        }
    }
}
