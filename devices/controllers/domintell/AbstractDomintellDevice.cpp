/*
 * Runs a Domintell session over the transport. OnConnected clears the buffers and sends the login
 * line with the local date. The transport thread splits received bytes into lines, and OnLine
 * moves the device from connecting to online when the session-opened line arrives. Once online,
 * status lines are parsed into reports, each posted to the first matching channel, and a sio=TRUE
 * line gets a single PING until the next RSMODE line. Press, Release and SetValue all go through
 * SendCommand, which builds a command line from the channel's module type, serial and I/O.
 */
#include "devices/controllers/domintell/AbstractDomintellDevice.h"

#include <ctime>
#include <vector>

#include "common/InStreamFeed.h"
#include "common/NerulanValue.h"
#include "devices/base/DeviceEvent.h"

namespace
{
constexpr const char* kSessionOpened = "INFO:Session opened:INFO";
constexpr const char* kSessionClosed = "INFO:Session closed:INFO";
// Lines shorter than this are never handed to the status parser.
constexpr int32_t kShortestStatus = 11;

bool Begins(const std::string& line, const char* prefix)
{
    // A prefix longer than the line is compared with the whole line and never matches, so short
    // lines are safe to test.
    return line.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}
} // namespace

CAbstractDomintellDevice::CAbstractDomintellDevice() = default;

CAbstractDomintellDevice::~CAbstractDomintellDevice()
{
    // The transport's thread stops before the streams and channels it uses go.
    DeleteTransport();
}

void CAbstractDomintellDevice::SetLoginText(const char* text)
{
    // A null text gives an empty login.
    m_login = text ? text : "";
}

DomintellDate CAbstractDomintellDevice::LocalDate() const
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r writes into the caller's tm. The fields are then shifted from tm's 1900-based
    // year and 0-based month, so tm_mon 0 gives month 1.
    localtime_r(&now, &local);
    DomintellDate date;
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    date.hour = local.tm_hour;
    date.minute = local.tm_min;
    return date;
}

bool CAbstractDomintellDevice::AddChannel(uint32_t id, uint8_t valueType, uint8_t reportKind,
                                          uint8_t direction, uint32_t blobLength, const uint8_t* blob)
{
    m_channels.AddLoaded(id, valueType, reportKind, direction, blobLength, blob);
    return true;
}

bool CAbstractDomintellDevice::Press(uint16_t channel, CNerulanValue* value)
{
    return SendCommand(channel, ActionPress, value, false);
}

bool CAbstractDomintellDevice::Release(uint16_t channel, CNerulanValue* value)
{
    return SendCommand(channel, ActionRelease, value, false);
}

bool CAbstractDomintellDevice::SetValue(uint16_t channel, CNerulanValue* value)
{
    // A value is sent by the channels that releases send too.
    return SendCommand(channel, ActionRelease, value, true);
}

bool CAbstractDomintellDevice::SendCommand(uint16_t channel, uint8_t action, CNerulanValue* value,
                                           bool valueRequired)
{
    const CDomintellChannel* c = m_channels.Find(channel);
    if (!c || !c->IsSentBy(action) || (valueRequired && !value))
        return false;
    // Without a value, the channel's initial value is sent. A bool channel maps any non-zero value
    // to 1, so 5 becomes 1.
    int32_t v = value ? value->GetInt() : c->m_initialValue;
    if (c->GetValueType() == ValueBool)
        v = v != 0 ? 1 : 0;
    std::string line;
    // A command the codec cannot build sends nothing and reports failure.
    if (!CDomintellCodec::CommandLine(line, c->m_moduleType, c->m_serial, c->m_io, c->m_subKind, v))
        return false;
    return SendLine(line);
}

bool CAbstractDomintellDevice::SendLine(const std::string& line)
{
    return SendToTransport(reinterpret_cast<const uint8_t*>(line.data()), static_cast<uint32_t>(line.size()));
}

bool CAbstractDomintellDevice::Update()
{
    return StandardUpdate();
}

void CAbstractDomintellDevice::OnConnected()
{
    // A new link starts with nothing of the old one's lines.
    m_in.Reset();
    m_lines.Reset();
    // Clearing the flag lets the first sio=TRUE line of the new session get its PING.
    m_pingSent = false;
    SendLine(CDomintellCodec::LoginLine(m_login.c_str(), LocalDate()));
}

void CAbstractDomintellDevice::OnDisconnected()
{
    m_state = StateIdle;
}

void CAbstractDomintellDevice::OnReceive(const uint8_t* bytes, uint32_t length)
{
    // In pieces that always fit beside the unfinished line the reader may have left.
    constexpr uint32_t kPiece = kStreamSize - CDomintellCodec::kMaxLine - 2;
    static_assert(kPiece > 0, "the stream holds a line and a piece");
    std::string line;
    auto takeLines = [&]()
    {
        while (m_lines.Next(m_in, line))
            OnLine(line);
    };
    FeedInPieces(m_in, bytes, length, kPiece, takeLines);
}

void CAbstractDomintellDevice::OnLine(const std::string& line)
{
    // Lines are read only while connecting, waiting for the session-opened line, or while online;
    // in any other state they are dropped.
    switch (GetState())
    {
    case StateConnecting:
        if (Begins(line, kSessionOpened))
        {
            m_state = StateOnline;
            SendLine("RSMODE\r\n");
        }
        break;
    case StateOnline:
        // The session, RSMODE and sio lines are tested before the length check, so none of them is
        // parsed as a status line.
        if (Begins(line, kSessionClosed))
            m_state = StateIdle;
        else if (Begins(line, "RSMODE"))
            m_pingSent = false;
        else if (Begins(line, "sio=TRUE"))
        {
            // exchange lets one PING out per RSMODE answer, however many sio=TRUE lines arrive.
            if (!m_pingSent.exchange(true))
                SendLine("PING\r\n");
        }
        else if (static_cast<int32_t>(line.size()) >= kShortestStatus)
            OnStatusLine(line);
        break;
    default:
        break;
    }
}

void CAbstractDomintellDevice::OnStatusLine(const std::string& line)
{
    std::vector<DomintellReport> reports;
    CDomintellCodec::ParseStatus(line.data(), line.size(), reports);
    for (const DomintellReport& report : reports)
    {
        // Only the first channel of the module's I/O takes the value.
        for (const auto& c : m_channels)
        {
            if (c->m_moduleType == report.moduleType && c->m_serial == report.serial && c->m_io == report.io)
            {
                // The report's value is posted as the item value for that channel's id.
                m_poster.Post(c->GetId(), EventSetItemValue, report.value);
                break;
            }
        }
    }
}
