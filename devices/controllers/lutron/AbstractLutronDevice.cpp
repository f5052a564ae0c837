/*
 * Drives a Lutron interface over a text link: it answers the login prompt, asks for device details
 * and turns on monitoring, then turns presses, releases and values of its channels into DEVICE
 * commands, and the DEVICE reports it reads into item values and states. Received bytes go through
 * the message reader into OnMessage, which dispatches by message kind. Device reports fan out over
 * every matching channel. Update keeps the link going: an online device dispatches its events, and
 * an idle one closes a link that is still up and reconnects once it is closed. The keypad table,
 * the three button-group slots and the details records share the table lock.
 */
#include "devices/controllers/lutron/AbstractLutronDevice.h"

#include <cstdio>

#include "common/NerulanValue.h"
#include "devices/base/AbstractTransport.h"

namespace
{
// Action numbers used in DEVICE commands and reports: a press is 3 and a release 4, and codes 18
// and 19 release with 20. Button codes up to kLastKeypadCode take part in the keypad-table rule in
// OnButton.
constexpr uint8_t kActionPress = 3;
constexpr uint8_t kActionRelease = 4;
constexpr uint8_t kActionReleaseHeld = 20;
constexpr uint8_t kLastKeypadCode = 16;
} // namespace

CAbstractLutronDevice::CAbstractLutronDevice() = default;

CAbstractLutronDevice::~CAbstractLutronDevice()
{
    // The transport's thread ends before anything it calls into goes.
    CloseTransport();
    DeleteTransport();
}

bool CAbstractLutronDevice::Connect()
{
    return DirectConnect();
}

void CAbstractLutronDevice::Disconnect()
{
    CloseTransport();
}

// The result is true whatever the blob holds; the channel list builds and loads the channel.
bool CAbstractLutronDevice::AddChannel(uint32_t id, uint8_t valueType, uint8_t reportKind, uint8_t direction,
                                       uint32_t blobLength, const uint8_t* blob)
{
    m_channels.AddLoaded(id, valueType, reportKind, direction, blobLength, blob);
    return true;
}

// The codec writes the whole command line from the channel's serial, value type, command kind and
// code, with the given number and value. When it refuses, nothing is sent and the result is false.
bool CAbstractLutronDevice::SendCommand(const CLutronChannel& channel, int32_t number, int32_t value)
{
    std::string command;
    if (!CLutronCodec::LutronWriteCommand(command, channel.m_serial, channel.GetValueType(),
                                          channel.m_commandKind, channel.m_code, number, value))
        return false;
    SendText(command);
    return true;
}

void CAbstractLutronDevice::SendText(const std::string& text)
{
    // The text goes out byte for byte, with no terminator added, so callers put the "\r" in
    // themselves.
    SendToTransport(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
}

// Level and indicator channels send their own number with their stored value; every other channel
// sends the press action with -1 as the value. The send's result is not passed on: a known channel
// always gives true, and an unknown one gives false.
bool CAbstractLutronDevice::Press(uint16_t channel, CNerulanValue* value)
{
    (void)value;
    CLutronChannel* c = m_channels.Find(channel);
    if (!c)
        return false;
    if (c->m_code == CLutronCodec::kCodeLevel || c->m_code == CLutronCodec::kCodeIndicator)
        SendCommand(*c, c->m_number, c->m_value.load());
    else
        SendCommand(*c, kActionPress, -1);
    return true;
}

bool CAbstractLutronDevice::Release(uint16_t channel, CNerulanValue* value)
{
    (void)value;
    CLutronChannel* c = m_channels.Find(channel);
    if (!c)
        return false;
    // A level or an indicator has no release: "release" (4) in their place would be the
    // component or indicator number 4, so every slider release would set component 4 to this
    // channel's level, or switch indicator 4.
    if (c->m_code == CLutronCodec::kCodeLevel || c->m_code == CLutronCodec::kCodeIndicator)
        return true;
    // Codes 18 and 19 are released with action 20; every other button is released with 4.
    const bool held = c->m_code == 18 || c->m_code == 19;
    SendCommand(*c, held ? kActionReleaseHeld : kActionRelease, -1);
    return true;
}

// Only level and indicator channels take a value. It goes out with the channel's number, and
// m_value is left for the reports that follow to change.
bool CAbstractLutronDevice::SetValue(uint16_t channel, CNerulanValue* value)
{
    CLutronChannel* c = m_channels.Find(channel);
    if (!c || !value || (c->m_code != CLutronCodec::kCodeLevel && c->m_code != CLutronCodec::kCodeIndicator))
        return false;
    SendCommand(*c, c->m_number, value->GetInt());
    return true;
}

bool CAbstractLutronDevice::SendBytes(const uint8_t* bytes, uint32_t length)
{
    if (bytes && length > 0)
        SendToTransport(bytes, length);
    return false;
}

bool CAbstractLutronDevice::Update()
{
    switch (GetState())
    {
    case StateOnline:
        DispatchEvents();
        return false;
    // Idle while the link is still connected: the link is closed first, and a later tick that sees
    // it closed reconnects. Only that reconnecting tick returns true.
    case StateIdle:
    {
        if (!m_transport)
            return false;
        const uint8_t link = m_transport->GetLinkState();
        if (link == CAbstractTransport::LinkConnected)
        {
            m_transport->Close();
            return false;
        }
        if (link == CAbstractTransport::LinkClosed)
        {
            Connect();
            return true;
        }
        // Any other link state waits for a later tick.
        return false;
    }
    case StateConnecting:
        EndConnectingAfterWait();
        return false;
    default:
        return false;
    }
}

void CAbstractLutronDevice::OnConnected()
{
    // A new link starts with nothing of the old one's text.
    m_reader.Reset();
}

void CAbstractLutronDevice::OnDisconnected()
{
    // The next Update sees the idle state and, once the link is closed, reconnects.
    m_state = StateIdle;
}

void CAbstractLutronDevice::OnReceive(const uint8_t* bytes, uint32_t length)
{
    // Every message the reader can complete from what it holds is handled, in arrival order.
    m_reader.Append(bytes, static_cast<int32_t>(length));
    LutronMessage message;
    while (m_reader.Next(message))
        OnMessage(message);
}

void CAbstractLutronDevice::OnMessage(const LutronMessage& message)
{
    switch (message.kind)
    {
    case LutronMessage::LoginPrompt:
        // With a password set the reply is "name,password\r"; otherwise it is "name\r".
        SendText(m_hasPassword ? m_loginName + "," + m_password + "\r" : m_loginName + "\r");
        return;
    case LutronMessage::ConnectionEstablished:
    {
        // The details asked for now replace those of an earlier link.
        {
            CCriticalSectionGuard guard(&m_tableLock);
            m_records.clear();
        }
        // Online from here on, so Update dispatches events; the details and monitoring requests
        // follow.
        m_state = StateOnline;
        SendText("?DETAILS,0xFFFFFFFF,1\r\n");
        SendText("#MONITORING,255,1\r");
        return;
    }
    case LutronMessage::ClosingConnection:
        // Idle makes Update close the link and reconnect.
        m_state = StateIdle;
        return;
    case LutronMessage::DeviceReport:
        OnMonitorDevice(message.serial, message.code, message.second, message.parameter);
        return;
    case LutronMessage::Details:
        OnDetails(message.details);
        return;
    default:
        return;
    }
}

void CAbstractLutronDevice::OnDetails(const LutronDetails& details)
{
    KeepDetails(details);
    // Every detailed device is then asked for its state.
    char query[40];
    // For example, serial 0x1A2B gives "?DEVICE,0x00001a2b,0,0\r": lowercase hex, padded to eight
    // digits.
    std::snprintf(query, sizeof query, "?DEVICE,0x%.8x,0,0\r", details.serial);
    SendText(query);
}

// Every details message is recorded, repeats included. A keypad with a non-zero serial also gets
// one table entry per serial, in the first free slot. Serial 0 marks a slot as free, which is why
// it is never entered.
void CAbstractLutronDevice::KeepDetails(const LutronDetails& details)
{
    CCriticalSectionGuard guard(&m_tableLock);
    m_records.push_back(details);
    if (details.family != LutronDetails::FamilyKeypad || details.serial == 0)
        return;
    for (const KeypadEntry& entry : m_keypads)
    {
        if (entry.serial == details.serial)
            return;
    }
    // With every entry taken, a further keypad is not entered.
    for (KeypadEntry& entry : m_keypads)
    {
        if (entry.serial == 0)
        {
            entry.serial = details.serial;
            entry.channel = 0;
            return;
        }
    }
}

// Codes 38 to 40 form group 0, codes 44 to 46 group 1, and codes 50, 51 and 56 group 2; -1 means
// no group. The index selects a slot of m_groupChannels.
int CAbstractLutronDevice::GroupOf(uint8_t code)
{
    if (code >= 38 && code <= 40)
        return 0;
    if (code >= 44 && code <= 46)
        return 1;
    if (code == 50 || code == 51 || code == 56)
        return 2;
    return -1;
}

void CAbstractLutronDevice::OnMonitorDevice(uint32_t serial, uint8_t code, uint8_t second, int16_t parameter)
{
    // Every channel that matches serial and code takes the report, so one report can reach several
    // channels.
    for (const auto& c : m_channels)
    {
        if (!c->TakesFeedback() || c->m_commandKind != CLutronCodec::kCommandDevice ||
            c->m_serial != serial || c->m_code != code)
            continue;
        if (code == CLutronCodec::kCodeIndicator)
        {
            // Each indicator channel stands for one state, its stored value: a report of state 2
            // sets only the channels whose value is 2.
            const int16_t value = c->m_value.load();
            // The item goes to the indicated state from wherever it is: from = to = the state
            // (a "to" of 0 would leave every indicator item at state 0).
            if (parameter >= 0 && parameter <= 255 && value == parameter)
                PostEvent(CDeviceEvent::Make(c->GetId(), EventSetItemState, static_cast<uintptr_t>(value),
                                             static_cast<uintptr_t>(value), 0));
        }
        else if (code == CLutronCodec::kCodeLevel)
        {
            // Only a channel whose number matches the report's second field, and that has a value
            // (not -1), follows the level; the new level is stored and then posted.
            if (c->m_number == second && c->m_value.load() >= 0)
            {
                c->m_value = parameter;
                m_poster.Post(c->GetId(), EventSetItemValue, parameter);
            }
        }
        else
        {
            // For a button, the report's second field is the action.
            OnButton(*c, code, serial, second);
        }
    }
}

void CAbstractLutronDevice::OnButton(CLutronChannel& channel, uint8_t code, uint32_t serial, uint8_t action)
{
    const uint32_t id = channel.GetId();
    uint32_t lastInGroup = 0;
    const int group = GroupOf(code);
    {
        // The lock covers reading and changing the keypad table and the group slots; the clear of
        // the previous group button is posted only after it is released.
        CCriticalSectionGuard guard(&m_tableLock);
        if (code <= kLastKeypadCode)
        {
            // The keypad rule: the first entry of this keypad whose stored channel is not the code
            // ends the scan; a stored channel there clears this button.
            for (const KeypadEntry& entry : m_keypads)
            {
                if (entry.serial != serial || entry.channel == code)
                    continue;
                if (entry.channel != 0)
                    m_poster.Post(id, EventSetItemValue, 0);
                break;
            }
        }
        if (action == kActionPress)
        {
            // On a press, every entry of this keypad takes this channel's id as its stored
            // channel.
            if (code <= kLastKeypadCode)
            {
                for (KeypadEntry& entry : m_keypads)
                {
                    if (entry.serial == serial)
                        entry.channel = id;
                }
            }
            if (group >= 0)
            {
                // Slot swap, for example: channel A pressed on code 39 and then B on code 40 moves
                // slot 0 from A to B, and A comes back in lastInGroup.
                lastInGroup = m_groupChannels[group];
                m_groupChannels[group] = id;
            }
        }
    }
    if (action == kActionPress)
    {
        // Pressing a button of a group clears the one pressed before it.
        if (lastInGroup != 0 && lastInGroup != id)
            m_poster.Post(lastInGroup, EventSetItemState, 0);
        // The pressed button is set to 1.
        m_poster.Post(id, EventSetItemValue, 1.0);
    }
    else if (action == kActionRelease && group < 0)
    {
        // A plain release clears the button. A grouped button stays set until another button of
        // its group is pressed, and a held release (20) leaves the value as it is.
        m_poster.Post(id, EventSetItemValue, 0);
    }
}

std::vector<LutronDetails> CAbstractLutronDevice::GetDetails()
{
    // Copies are taken under the table lock so that callers on any thread get a consistent
    // snapshot.
    CCriticalSectionGuard guard(&m_tableLock);
    return m_records;
}

std::array<CAbstractLutronDevice::KeypadEntry, CAbstractLutronDevice::kKeypadEntries>
CAbstractLutronDevice::GetKeypadTable()
{
    CCriticalSectionGuard guard(&m_tableLock);
    return m_keypads;
}
