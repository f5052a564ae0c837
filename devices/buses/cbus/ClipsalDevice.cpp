/*
 * Drives a C-Bus serial PC interface over a TCP transport. Presses and values become hex command
 * packets, built in m_packet and sent at once under the send lock. Received bytes are split into
 * items, and the SAL decoder turns those items into the OnLevel, OnStoreLevel, OnLevelUnavailable,
 * OnHvac and OnMeasurement callbacks, which post channel values. Level and aircon zone records,
 * kept under m_recordLock, let a toggle choose between on and off, and let an aircon command
 * resend a whole zone with one field changed. A status request that comes within kStatusSpacing of
 * the last one is parked in m_pendingChannel, and Update sends it once that time has passed.
 */
#include "devices/buses/cbus/ClipsalDevice.h"

#include <cstring>
#include <string>

#include "common/InStreamFeed.h"
#include "common/NerulanValue.h"
#include "devices/base/AbstractTransport.h"
#include "platform/Clock.h"

namespace
{
constexpr uint8_t kLighting = 0x38;
constexpr uint8_t kAircon = 0xAC;
constexpr uint8_t kApplicationData = 0xD0;
constexpr uint8_t kOn = 0x79;
constexpr uint8_t kOff = 0x01;

// The block is the group's top three bits, so 32 groups share one status request: group 0x47 gives
// block 0x40, as do groups 0x40 to 0x5F.
uint8_t BlockOf(uint8_t group)
{
    return static_cast<uint8_t>(group & 0xE0);
}
} // namespace

CClipsalDevice::~CClipsalDevice()
{
    DeleteTransport();
}

bool CClipsalDevice::AddChannel(uint32_t id, uint8_t valueType, uint8_t reportKind, uint8_t direction,
                                uint32_t blobLength, const uint8_t* blob)
{
    // CClipsalChannel::Load parses the blob; false when the list hands back no channel.
    return m_channels.AddLoaded(id, valueType, reportKind, direction, blobLength, blob) != nullptr;
}

bool CClipsalDevice::SendPacket()
{
    std::string text;
    // When Finish fails, nothing is sent and the caller sees false.
    if (!m_packet.Finish(text))
        return false;
    return SendToTransport(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
}

void CClipsalDevice::SendInit()
{
    static const char kInit[] = "~~~\r@A330005100\rA3300051\r";
    // Sent as it stands, without the terminating null (hence sizeof less one).
    SendToTransport(reinterpret_cast<const uint8_t*>(kInit), sizeof kInit - 1);
}

bool CClipsalDevice::SendStatusRequest(const CClipsalChannel& channel, uint8_t block)
{
    // The packet is shared, so the lock is held from Reset until the send; this keeps another
    // thread's bytes out of the packet.
    CCriticalSectionGuard guard(SendLock());
    m_packet.Reset();
    m_packet.Begin(channel.path, channel.pathLength, channel.unit, channel.application);
    // The fixed bytes are followed by the application and the block whose levels are wanted.
    for (uint8_t b : {uint8_t{0xFF}, uint8_t{0x00}, uint8_t{0x73}, uint8_t{0x07}, channel.application, block})
        m_packet.Put(b);
    return SendPacket();
}

bool CClipsalDevice::SendCommand(const CClipsalChannel& channel, const uint8_t* data, uint8_t dataLength)
{
    // A status-request channel has no command of its own; it asks for the levels of its group's
    // block.
    if (channel.commandType == ClipsalStatusRequest)
        return SendStatusRequest(channel, BlockOf(channel.group));
    // Data 0 and data 1 are always there (the channel's array or a value's two bytes).
    const uint8_t data0 = data[0];
    const uint8_t data1 = data[1];
    CCriticalSectionGuard guard(SendLock());
    m_packet.Reset();
    m_packet.Begin(channel.path, channel.pathLength, channel.unit, channel.application);
    // A level command is the application, 0x00, data0, the group, and then data1 only when data0
    // is not 0. SetValue's default data0 of 2 with a value of 128 gives app, 00, 02, group, 80.
    if (channel.commandType == ClipsalLevel)
    {
        m_packet.Put(channel.application);
        m_packet.Put(0x00);
        m_packet.Put(data0);
        m_packet.Put(channel.group);
        if (data0 != 0)
            m_packet.Put(data1);
        return SendPacket();
    }
    // Press passes the channel's own data and length here; SetValue passes its two bytes.
    if (channel.application == kApplicationData)
    {
        for (uint8_t b : {kApplicationData, uint8_t{0x00}, channel.command, channel.group})
            m_packet.Put(b);
        for (uint8_t i = 0; i < dataLength; ++i)
            m_packet.Put(data[i]);
        return SendPacket();
    }
    // One packet is built for each stored zone of the channel's group whose field change succeeds.
    // The record lock is taken inside the send lock, as in the toggle branch below; no code in
    // this file takes them in the other order.
    if (channel.application == kAircon)
    {
        bool sent = false;
        // The header is the path-and-unit prefix written by Begin. It is kept so that each zone's
        // packet can start again from the same prefix after the previous packet went.
        const size_t header = m_packet.Bytes().size();
        CCriticalSectionGuard records(&m_recordLock);
        for (ClipsalHvacZone& zone : m_zones)
        {
            if (zone.Group() != channel.group)
                continue;
            // The change is made on a copy, so a refused change leaves the stored zone untouched.
            ClipsalHvacZone copy = zone;
            if (!copy.ChangeField(channel.commandType, channel.command, data1))
                continue;
            std::vector<uint8_t> begin(m_packet.Bytes().begin(), m_packet.Bytes().begin() + header);
            m_packet.Reset();
            for (uint8_t b : begin)
                m_packet.Put(b);
            m_packet.Put(kAircon);
            m_packet.Put(0x00);
            if (channel.command <= 5 || channel.command == 0x13)
            {
                for (uint8_t b : {uint8_t{0x2F}, copy.Group(), copy.ZoneList(), copy.ModeByte(),
                                  copy.bytes[24], copy.bytes[21], copy.LevelByte()})
                    m_packet.Put(b);
            }
            // SendPacket runs first, so an earlier success never skips a later zone's send; sent
            // is true if any zone's packet went.
            sent = SendPacket() || sent;
            // The stored zone takes the change whether or not the packet went.
            zone = copy;
        }
        return sent;
    }
    uint8_t command = channel.command;
    // A toggle sends the channel's command unless the stored level of its group is non-zero, in
    // which case it sends off. For example, a group stored at 200 gets 0x01. With no record for
    // the application, the command goes unchanged.
    if (channel.commandType == ClipsalToggle)
    {
        CCriticalSectionGuard records(&m_recordLock);
        const ApplicationStatus* status = FindStatus(channel.application);
        if (status && status->levels[channel.group] != 0)
            command = kOff;
    }
    for (uint8_t b : {channel.application, uint8_t{0x00}, command, channel.group})
        m_packet.Put(b);
    return SendPacket();
}

void CClipsalDevice::FollowUpStatus(const CClipsalChannel& channel)
{
    // The first follow-up, or any follow-up more than 3000 ms after the last request, goes at
    // once. Otherwise one channel is parked for Update, and later presses in that window do not
    // replace it: the first parked channel is the one asked about.
    const uint32_t now = Now();
    if (!m_statusSent || platform::ElapsedMs(now, m_lastStatusRequest) > kStatusSpacing)
    {
        SendStatusRequest(channel, BlockOf(channel.group));
        m_lastStatusRequest = now;
        m_statusSent = true;
    }
    else if (!m_statusPending)
    {
        m_pendingChannel = &channel;
        m_statusPending = true;
    }
}

bool CClipsalDevice::Press(uint16_t id, CNerulanValue*)
{
    const CClipsalChannel* channel = m_channels.Find(id);
    if (!channel)
        return false;
    // A level channel takes values only through SetValue; a press on it is accepted and sends
    // nothing.
    if (channel->commandType == ClipsalLevel)
        return true;
    // The send's result is not reported; the press counts as handled once the channel is found.
    SendCommand(*channel, channel->data, channel->dataLength);
    if (channel->application == kLighting)
        FollowUpStatus(*channel);
    return true;
}

bool CClipsalDevice::SetValue(uint16_t id, CNerulanValue* value)
{
    const CClipsalChannel* channel = m_channels.Find(id);
    if (!channel)
        return false;
    // data0 is the channel's own data0, or 2 when that is 0. data1 is the value's low byte, so 300
    // gives 44 and a null value gives 0.
    const uint8_t data[2] = {static_cast<uint8_t>(channel->data[0] ? channel->data[0] : 2),
                             static_cast<uint8_t>(value ? value->GetInt() & 0xFF : 0)};
    SendCommand(*channel, data, 2);
    return true;
}

bool CClipsalDevice::SendBytes(const uint8_t* bytes, uint32_t length)
{
    // The bytes go to the transport as given; false is returned in every case.
    if (bytes && length)
        SendToTransport(bytes, length);
    return false;
}

bool CClipsalDevice::Update()
{
    if (GetState() == StateOnline)
    {
        // The exchange clears the flag as it reads it, so the init string goes only on the first
        // Update that finds the device online.
        if (m_setupPending.exchange(false))
            SendInit();
        if (m_statusPending && platform::ElapsedMs(Now(), m_lastStatusRequest) > kStatusSpacing)
        {
            const CClipsalChannel* channel = m_pendingChannel.load();
            // The flag is cleared before the send, so a FollowUpStatus during the send can park a
            // new channel.
            m_statusPending = false;
            if (channel)
                SendStatusRequest(*channel, BlockOf(channel->group));
        }
    }
    return StandardUpdate();
}

void CClipsalDevice::OnReceive(const uint8_t* bytes, uint32_t length)
{
    // A gateway may hand over far more than the stream holds at once (a serial-to-TCP gateway
    // flushes what it buffered when the link comes up): the bytes go in as pieces that fit, and
    // the items of each piece are taken before the next, so nothing of a long read is lost. The
    // reader takes whole items and drops over-long lines, so after a pass the stream always has
    // room for more: each piece fills what is free.
    FeedInPieces(m_in, bytes, length, static_cast<uint32_t>(m_in.Capacity()), [this] { HandleItems(); });
}

void CClipsalDevice::HandleItems()
{
    ClipsalItem item;
    while (m_reader.Next(m_in, item))
    {
        // Monitored items and status replies go to the decoder, which calls back the handlers
        // below. A line starting with @ (AtLine) asks for every block's status. Any other kind is
        // dropped.
        switch (item.kind)
        {
        case ClipsalItem::Monitored:
            m_decoder.DecodeMonitored(item.bytes.data(), item.bytes.size());
            break;
        case ClipsalItem::StatusReply:
            m_decoder.DecodeStatusReply(item.bytes.data(), item.bytes.size());
            break;
        case ClipsalItem::AtLine:
            RequestAllStatus();
            break;
        default:
            break;
        }
    }
}

// Makes a level record for each channel's application, since OnStoreLevel writes only into
// existing records. It then asks each application-and-block pair only once: lighting channels on
// groups 0x10 and 0x1F share key 0x3800 and send one request.
void CClipsalDevice::RequestAllStatus()
{
    std::vector<uint16_t> asked; // application << 8 | block
    for (const auto& channel : m_channels)
    {
        {
            // The record lock is released before the request, so the send lock is never taken
            // while it is held.
            CCriticalSectionGuard records(&m_recordLock);
            if (!FindStatus(channel->application))
            {
                ApplicationStatus status;
                status.application = channel->application;
                m_status.push_back(status);
            }
        }
        const uint16_t key = static_cast<uint16_t>(channel->application << 8 | BlockOf(channel->group));
        bool done = false;
        for (uint16_t k : asked)
            done = done || k == key;
        if (done)
            continue;
        asked.push_back(key);
        SendStatusRequest(*channel, BlockOf(channel->group));
    }
}

// Linear search; every caller holds m_recordLock.
CClipsalDevice::ApplicationStatus* CClipsalDevice::FindStatus(uint8_t application)
{
    for (ApplicationStatus& status : m_status)
    {
        if (status.application == application)
            return &status;
    }
    return nullptr;
}

uint8_t CClipsalDevice::StoredLevel(uint8_t application, uint8_t group)
{
    CCriticalSectionGuard records(&m_recordLock);
    const ApplicationStatus* status = FindStatus(application);
    return status ? status->levels[group] : 0;
}

bool CClipsalDevice::PathMatches(const CClipsalChannel& channel, const Source& source)
{
    // A channel with no path accepts reports from any path. Otherwise its path must match the
    // source's path over the source's length.
    if (channel.pathLength == 0)
        return true;
    return std::memcmp(channel.path, source.path, source.pathLength) == 0;
}

void CClipsalDevice::OnLevel(const Source& source, uint8_t application, uint8_t command, uint8_t group,
                             uint8_t level)
{
    for (const auto& c : m_channels)
    {
        // A channel unit of 0 accepts any source unit.
        if ((c->unit != 0 && c->unit != source.unit) || !PathMatches(*c, source) ||
            c->application != application || c->group != group)
            continue;
        double value = level;
        // A non-zero command means a monitored command. Command 0 means a level from a status
        // reply.
        if (command != 0)
        {
            switch (c->commandType)
            {
            case 1:
            case 2:
                // For types 1 and 2, an on or off report gives 1 when it matches the channel's
                // command. Any other command gives 1 unless the channel's command is off.
                if (command == kOn || command == kOff)
                    value = command == c->command ? 1.0 : 0.0;
                else
                    value = c->command == kOff ? 0.0 : 1.0;
                break;
            case ClipsalToggle:
                value = command == c->command ? 1.0 : 0.0;
                break;
            case ClipsalLevel:
                // For level channels, on gives 255 and off gives 0. Command 0x02 passes the level
                // through. Any other command skips the channel and posts nothing.
                if (command == kOn)
                    value = 255.0;
                else if (command == kOff)
                    value = 0.0;
                else if (command == 0x02)
                    value = level;
                else
                    continue;
                break;
            default:
                break;
            }
        }
        else if (c->commandType == ClipsalToggle)
        {
            // A reported level is compared with the toggle's command. An on channel posts 1 for a
            // non-zero level. An off channel posts 1 for level 0.
            if (c->command == kOn)
                value = level != 0 ? 1.0 : 0.0;
            else if (c->command == kOff)
                value = level != 0 ? 0.0 : 1.0;
        }
        // Every matching channel posts, so several channels on one group each get the event.
        m_poster.Post(c->GetId(), EventSetItemValue, value);
    }
}

void CClipsalDevice::OnStoreLevel(uint8_t application, uint8_t group, uint8_t level)
{
    CCriticalSectionGuard records(&m_recordLock);
    ApplicationStatus* status = FindStatus(application);
    // Levels of applications without a record, which RequestAllStatus makes, are dropped.
    if (status)
        status->levels[group] = level;
}

void CClipsalDevice::OnLevelUnavailable(const Source&, uint8_t application, uint8_t block)
{
    // The last channel of that application and block is parked for a retry. Marking the last
    // request as now makes both Update and FollowUpStatus wait another 3000 ms.
    const CClipsalChannel* last = nullptr;
    for (const auto& c : m_channels)
    {
        if (c->application == application && BlockOf(c->group) == block)
            last = c.get();
    }
    if (!last)
        return;
    m_pendingChannel = last;
    m_statusPending = true;
    m_lastStatusRequest = Now();
    m_statusSent = true;
}

// The caller holds the record lock. The reference lasts only until the next add to m_zones, since
// the vector may move its elements.
ClipsalHvacZone& CClipsalDevice::TakeZone(uint8_t group)
{
    for (ClipsalHvacZone& zone : m_zones)
    {
        if (zone.Group() == group)
            return zone;
    }
    m_zones.emplace_back();
    m_zones.back().bytes[0] = group;
    return m_zones.back();
}

void CClipsalDevice::OnHvac(const Source&, const uint8_t* command, size_t)
{
    ClipsalHvacZone copy;
    {
        CCriticalSectionGuard records(&m_recordLock);
        // The group is command[1].
        ClipsalHvacZone& zone = TakeZone(command[1]);
        zone.Apply(command);
        // The copy lets the events be posted after the record lock is released.
        copy = zone;
    }
    UpdateHvacChannels(copy);
}

void CClipsalDevice::UpdateHvacChannels(const ClipsalHvacZone& zone)
{
    // A zone of group 0 posts nothing.
    if (zone.Group() == 0)
        return;
    for (const auto& c : m_channels)
    {
        // A channel matches when its data0 equals the zone's Kind. FieldValue picks the field by
        // the channel's command and data1, and a value is posted only when it yields one.
        if (c->application != kAircon || c->group != zone.Group() || c->data[0] != zone.Kind())
            continue;
        double value = 0;
        if (zone.FieldValue(c->command, c->data[1], value))
            m_poster.Post(c->GetId(), EventSetItemValue, value);
    }
}

void CClipsalDevice::OnMeasurement(const Source& source, uint8_t application, uint8_t data0, bool withSecond,
                                   uint8_t data1, double value)
{
    for (const auto& c : m_channels)
    {
        // Events with withSecond false match on data0 alone; data1 also has to match only when
        // withSecond is true.
        if ((c->unit != 0 && c->unit != source.unit) || !PathMatches(*c, source) ||
            c->application != application || c->data[0] != data0 || (withSecond && c->data[1] != data1))
            continue;
        m_poster.Post(c->GetId(), EventSetItemValue, value);
    }
}
