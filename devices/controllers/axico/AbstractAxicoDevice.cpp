/*
 * Drives Axico actuators: a release or value on the tick thread becomes an "S05" command line
 * queued on the send pump, sent at once when the port is free and otherwise on a later Update.
 * Received bytes are cut into frames by the scanner, classified, and handed to the link class's
 * OnMessage, which can pass status frames to ApplyStatus. Each channel's kept state (0 off, 1 to
 * 16 a dimmer level, 17 on, 18 unknown) decides what a switch release sends and how dimmer status
 * steps move, and each change of a shown value is posted to its item. Closing comes in two forms:
 * CloseLink for a destructor, SendCloseAndClose for a serial Disconnect that lets queued commands
 * leave first.
 */
#include "devices/controllers/axico/AbstractAxicoDevice.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "common/NerulanValue.h"
#include "platform/Clock.h"

CAbstractAxicoDevice::CAbstractAxicoDevice() = default;

CAbstractAxicoDevice::~CAbstractAxicoDevice()
{
    DeleteTransport();
}

void CAbstractAxicoDevice::CloseLink()
{
    // With the transport already gone there is nothing to close or delete.
    if (!m_transport)
        return;
    // The wait happens only when the text was handed over; a failed send closes at once.
    if (SendText(CAxicoCodec::kClose))
        std::this_thread::sleep_for(std::chrono::milliseconds(kCloseWait));
    CloseTransport();
    DeleteTransport();
}

void CAbstractAxicoDevice::SendCloseAndClose()
{
    // Behind any command still queued: the port takes one text at a time, so each is handed over
    // once it is free (within a bound, for a port that never frees).
    const char* text = CAxicoCodec::kClose;
    // Queued rather than sent directly so it leaves after every command already in the queue.
    const bool queued =
        m_pump.Queue(0, reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::strlen(text)));
    const uint32_t start = platform::ClockMs();
    bool sent = false;
    // Pumps until the queue empties, a send fails or kCloseBudget (1000 ms) passes; when the close
    // text could not be queued the loop is skipped and no wait follows.
    while (queued && m_queue.GetCount() > 0 && platform::ElapsedMs(platform::ClockMs(), start) < kCloseBudget)
    {
        if (m_pump.Pump().kind == PumpStep::SendFailed)
            break;
        // True only when this pump left the queue empty, which means the close text itself has
        // been handed over.
        sent = m_queue.GetCount() == 0;
        if (!sent)
            platform::SleepMs(2);
    }
    // The last text leaves before the port closes: closing drops a block not yet written.
    if (sent)
        platform::SleepMs(kCloseWait);
    // Whatever is left after a timeout or failed send is dropped, and the state goes to idle
    // before the transport closes.
    m_queue.Clear();
    m_state = StateIdle;
    CloseTransport();
}

bool CAbstractAxicoDevice::Connect()
{
    return StandardConnect();
}

bool CAbstractAxicoDevice::AddChannel(uint32_t id, uint8_t valueType, uint8_t reportKind, uint8_t direction,
                                      uint32_t blobLength, const uint8_t* blob)
{
    // AddChannel never refuses a channel.
    m_channels.AddLoaded(id, valueType, reportKind, direction, blobLength, blob);
    return true;
}

bool CAbstractAxicoDevice::SendText(const char* text)
{
    return SendToTransport(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::strlen(text)));
}

bool CAbstractAxicoDevice::SendCommand(const CAxicoChannel& channel, uint8_t command)
{
    const std::string line = CAxicoCodec::WriteCommand(channel.m_address, command);
    // When the queue refuses the line nothing is sent, and the caller leaves the channel's state
    // unchanged.
    if (!m_pump.Queue(0, reinterpret_cast<const uint8_t*>(line.data()), static_cast<uint32_t>(line.size())))
        return false;
    // Refused for good only without a link, where nothing queued can go (Flush drops it all); a
    // busy port keeps the line for the next Update.
    return m_pump.Flush();
}

bool CAbstractAxicoDevice::Press(uint16_t channel, CNerulanValue* value)
{
    (void)value;
    // A press sends nothing; it only tells whether the channel exists and may be sent, and the
    // command goes out on Release.
    const CAxicoChannel* c = m_channels.Find(channel);
    return c && c->GetDirection() != DirectionNeverSent;
}

bool CAbstractAxicoDevice::Release(uint16_t channel, CNerulanValue* value)
{
    (void)value;
    CAxicoChannel* c = m_channels.Find(channel);
    if (!c || c->GetDirection() == DirectionNeverSent)
        return false;
    switch (c->m_kind)
    {
    case CAxicoChannel::KindSwitch:
    {
        // A switch toggles by its kept state: off sends On and records 17; on sends Off, posts 0
        // and records 0; so a state set by a status frame decides the next command.
        const int32_t state = c->m_state;
        // The state follows the command only once it is on its way.
        if (state == CAxicoChannel::kOff)
        {
            if (!SendCommand(*c, CAxicoCodec::kOn))
                return false;
            c->m_state = CAxicoChannel::kOn;
            return true;
        }
        if (state == CAxicoChannel::kOn)
        {
            if (!SendCommand(*c, CAxicoCodec::kOff))
                return false;
            m_poster.Post(c->GetId(), EventSetItemValue, 0.0);
            c->m_state = CAxicoChannel::kOff;
            return true;
        }
        // Not yet known: a status frame must tell first.
        return false;
    }
    // A pulse sends On on every release and keeps no state.
    case CAxicoChannel::KindPulse:
        return SendCommand(*c, CAxicoCodec::kOn);
    // Any other kind, such as a dimmer, sends nothing on release and reports success.
    default:
        return true;
    }
}

bool CAbstractAxicoDevice::SetValue(uint16_t channel, CNerulanValue* value)
{
    CAxicoChannel* c = m_channels.Find(channel);
    if (!c || !value || c->GetDirection() == DirectionNeverSent)
        return false;
    // Only dimmers take values; other kinds accept and ignore them.
    if (c->m_kind != CAxicoChannel::KindDimmer)
        return true;
    // The integer value is the command byte itself: level 8 goes out as command 0x08, becomes
    // state 8 and is posted as item value 8.
    const int32_t level = value->GetInt();
    if (!SendCommand(*c, static_cast<uint8_t>(level)))
        return false;
    c->m_state = level;
    m_poster.Post(c->GetId(), EventSetItemValue, level);
    return true;
}

bool CAbstractAxicoDevice::Update()
{
    // The queue is pumped only while online, so lines a busy port held back leave on a later tick.
    if (GetState() == StateOnline)
        m_pump.Pump();
    return StandardUpdate();
}

void CAbstractAxicoDevice::OnConnected()
{
    // Drops bytes left from the previous link so the first frame is scanned from a clean start.
    m_in.Reset();
    // Placeholders until a status frame tells the real states.
    for (const auto& c : m_channels)
    {
        // Switches are shown as 2 and dimmers as 18, the unknown state, until status frames
        // arrive; other kinds are left as they are.
        if (c->m_kind == CAxicoChannel::KindSwitch)
            m_poster.Post(c->GetId(), EventSetItemValue, 2.0);
        else if (c->m_kind == CAxicoChannel::KindDimmer)
            m_poster.Post(c->GetId(), EventSetItemValue, 18.0);
    }
    OnLinkUp();
}

void CAbstractAxicoDevice::OnDisconnected()
{
    m_pump.OnLinkLost();
    m_state = StateIdle;
}

void CAbstractAxicoDevice::OnReceive(const uint8_t* bytes, uint32_t length)
{
    m_in.Append(bytes, static_cast<int32_t>(length));
    const uint8_t* frame = nullptr;
    int32_t size = 0;
    // Bytes that start no message are consumed with the message after them.
    while (m_scanner.Next(m_in, frame, size))
    {
        // Frames classified as None are dropped here; every other message goes to the link class.
        const AxicoMessage message = CAxicoCodec::Classify(frame, size);
        if (message.kind != AxicoMessage::None)
            OnMessage(message);
    }
}

void CAbstractAxicoDevice::ApplyStatus(const AxicoMessage& message)
{
    // The first channel whose three address bytes match takes the status; one for an unknown
    // address, or for a channel that takes no feedback, is ignored.
    CAxicoChannel* found = nullptr;
    for (const auto& c : m_channels)
    {
        if (std::memcmp(c->m_address, message.address, 3) == 0)
        {
            found = c.get();
            break;
        }
    }
    if (!found || !found->TakesFeedback())
        return;
    CAxicoChannel& c = *found;
    const uint8_t command = message.command;
    switch (c.m_kind)
    {
    // A switch records On or Off from a status without posting; any other command leaves it
    // unchanged.
    case CAxicoChannel::KindSwitch:
        if (command == CAxicoCodec::kOff)
            c.m_state = CAxicoChannel::kOff;
        else if (command == CAxicoCodec::kOn)
            c.m_state = CAxicoChannel::kOn;
        return;
    // A quiet switch counts every command other than On as off.
    case CAxicoChannel::KindQuietSwitch:
        c.m_state = command == CAxicoCodec::kOn ? CAxicoChannel::kOn : CAxicoChannel::kOff;
        return;
    case CAxicoChannel::KindDimmer:
        break;
    default:
        return;
    }
    // Dimmer steps from the kept state: Off gives 0; On gives 17 only from off or unknown, so a
    // dimmed level stays; Up adds 1 from 0 to 16, so 16 becomes 17; Down turns 0 into 16 and
    // lowers 2 to 18 by 1, while 1 stays.
    const int32_t state = c.m_state;
    int32_t next = -1;
    switch (command)
    {
    case CAxicoCodec::kOff:
        next = CAxicoChannel::kOff;
        break;
    case CAxicoCodec::kOn:
        if (state == CAxicoChannel::kOff || state == CAxicoChannel::kUnknown)
            next = CAxicoChannel::kOn;
        break;
    case CAxicoCodec::kUp:
        if (state >= 0 && state <= 16)
            next = state + 1;
        break;
    case CAxicoCodec::kDown:
        if (state == 0)
            next = 16;
        else if (state >= 2 && state <= 18)
            next = state - 1;
        break;
    default:
        break;
    }
    // No step means nothing is stored or posted; state 5 with Down stores and posts 4.
    if (next < 0)
        return;
    c.m_state = next;
    m_poster.Post(c.GetId(), EventSetItemValue, next);
}
