/*
 * Drives an XBMC media centre by queuing HTTP GET requests, each tagged so that its answer goes to
 * the matching handler. AddChannel loads the channels, and feedback command channels also become
 * answer patterns. Presses and releases queue their command paths. Values are either stored for
 * the next release or move the library list box. Update brings the device online on its first tick
 * and afterwards queues the status polls and dispatches events. Navigation queues share, playlist
 * and play requests, and the answers to those rebuild the list box.
 */
#include "devices/controllers/xbmc/XBMCDevice.h"

#include "common/NerulanValue.h"
#include "devices/base/DeviceParams.h"
#include "devices/controllers/http/HttpValueFormat.h"
#include "devices/controllers/xbmc/XBMCCommand.h"

CXBMCDevice::CXBMCDevice()
{
    SetReadsBodies(true);
    // Texts and row texts are built by the driver.
    SupplyPayloadFor(EventSetItemText);
    SupplyPayloadFor(EventListBoxSetRowText);
}

CXBMCDevice::~CXBMCDevice()
{
    // The transport's thread may be inside an answer: it stops before the channels and entries go.
    DeleteTransport();
}

bool CXBMCDevice::Configure(DeviceParams* params)
{
    // A value of 0 keeps kDefaultPollPeriod; any other value becomes the period of all three
    // polls.
    if (params && params->value != 0)
    {
        m_volumePoll.SetPeriod(params->value);
        m_playlistPoll.SetPeriod(params->value);
        m_nowPlayingPoll.SetPeriod(params->value);
    }
    return CHTTPDevice::Configure(params);
}

bool CXBMCDevice::AddChannel(uint32_t id, uint8_t valueType, uint8_t reportKind, uint8_t direction,
                             uint32_t blobLength, const uint8_t* blob)
{
    auto channel = std::make_unique<CXBMCChannel>(id, valueType, reportKind, direction);
    channel->Load(blob, blobLength);
    // A feedback command channel with bytes becomes an answer pattern. m_patterns and
    // m_patternChannels grow together, so a pattern's index is also its channel's index. The
    // pointer stays valid because the vector owns the channel through its unique_ptr.
    if (channel->GetKind() == CustomKindFeedback && channel->GetXBMCKind() == XBMCKindCommand &&
        channel->GetByteLength() > 0)
    {
        m_patterns.push_back(CustomPattern{channel->GetBytes(), channel->GetByteLength()});
        m_patternChannels.push_back(channel.get());
    }
    m_channels.push_back(std::move(channel));
    return true;
}

CXBMCChannel* CXBMCDevice::FindChannel(uint32_t id) const
{
    // A linear search in which the first channel with the id wins.
    for (const auto& channel : m_channels)
        if (channel->GetId() == id)
            return channel.get();
    return nullptr;
}

CXBMCChannel* CXBMCDevice::FindFeedbackChannel(uint8_t xbmcKind) const
{
    for (const auto& channel : m_channels)
        if (channel->GetXBMCKind() == xbmcKind && channel->GetMode() == 0)
            return channel.get();
    return nullptr;
}

std::string CXBMCDevice::LevelCommand(const CXBMCChannel& channel)
{
    // The value is the last one stored by SetValue or, for the volume feedback channel, by a
    // volume answer.
    int32_t value = channel.m_lastValue.load();
    return channel.GetXBMCKind() == XBMCKindVolume ? CXBMCCommand::SetVolume(value)
                                                   : CXBMCCommand::SeekPercentage(value);
}

bool CXBMCDevice::Press(uint16_t channel, CNerulanValue* value)
{
    (void)value;
    CXBMCChannel* found = FindChannel(channel);
    // Only press-kind channels act, and only once a host is set.
    if (!found || found->GetKind() != CustomKindPress || !GetHost())
        return false;
    switch (found->GetXBMCKind())
    {
    case XBMCKindVolume:
    case XBMCKindSeek:
        // Volume and seek send their stored level, and a command channel sends its bytes as the
        // path; each is queued as many times as the channel's repeat count.
        QueueCommand(LevelCommand(*found), TagCommand, found->GetRepeatCount());
        break;
    case XBMCKindCommand:
        if (found->GetByteLength() > 0)
            QueueCommand(
                std::string(reinterpret_cast<const char*>(found->GetBytes()), found->GetByteLength()),
                TagCommand, found->GetRepeatCount());
        break;
    default:
        break;
    }
    // A press is never reported as handled: the item goes on with its own feedback.
    return false;
}

bool CXBMCDevice::Release(uint16_t channel, CNerulanValue* value)
{
    (void)value;
    CXBMCChannel* found = FindChannel(channel);
    if (!found || !GetHost())
        return false;
    std::string path;
    uint8_t xbmcKind = found->GetXBMCKind();
    std::string bytes;
    if (found->GetBytes())
        bytes.assign(reinterpret_cast<const char*>(found->GetBytes()), found->GetByteLength());
    // A release acts on any kind of channel. Volume and seek send their level again, and a release
    // command sends its bytes. A value command fills its last value into its bytes as a pattern,
    // so "/level?v=%d" with 42 gives "/level?v=42"; a pattern that cannot be filled goes out as it
    // stands.
    if (xbmcKind == XBMCKindVolume || xbmcKind == XBMCKindSeek)
        path = LevelCommand(*found);
    else if (xbmcKind == XBMCKindCommand && found->GetKind() == CustomKindRelease)
        path = bytes;
    else if (xbmcKind == XBMCKindCommand && found->GetKind() == CustomKindValue)
        CHttpValueFormat::Format(bytes.data(), bytes.size(), found->m_lastValue.load(), path);
    // Any other channel leaves the path empty and queues nothing.
    if (!path.empty())
        QueueCommand(path, TagCommand, found->GetRepeatCount());
    return false;
}

bool CXBMCDevice::SetValue(uint16_t channel, CNerulanValue* value)
{
    if (!value)
        return false;
    int32_t v = value->GetInt();
    CXBMCChannel* found = FindChannel(channel);
    if (!found)
        return false;
    uint8_t kind = found->GetKind();
    uint8_t xbmcKind = found->GetXBMCKind();
    bool level = xbmcKind == XBMCKindVolume || xbmcKind == XBMCKindSeek;
    // Value commands and mode-0 volume or seek channels only store the value, which the next
    // release (or, for levels, the next press) sends.
    if ((kind == CustomKindValue && xbmcKind == XBMCKindCommand) || (level && found->GetMode() == 0))
        found->m_lastValue = v;
    else if ((kind == CustomKindValue && xbmcKind == XBMCKindLibrary) ||
             found == FindFeedbackChannel(XBMCKindLibrary))
    {
        // A library value channel, or the list box's own feedback channel, selects a row; Navigate
        // needs the library lock held.
        CCriticalSectionGuard guard(&m_libraryLock);
        Navigate(v);
    }
    // A found channel gives true even when its kind takes no value.
    return true;
}

bool CXBMCDevice::Update()
{
    if (!m_started)
    {
        // Each request brings its own connection: the device is online from now on.
        m_started = true;
        SetState(StateOnline);
    }
    else
    {
        PollStatus();
        DispatchEvents();
    }
    // The HTTP device's own Update runs on every tick, the first one included.
    return CHTTPDevice::Update();
}

void CXBMCDevice::PollStatus()
{
    uint32_t now = Now();
    if (m_volumePoll.Due(now))
        QueueCommand(CXBMCCommand::GetVolume(), TagVolume, 1, true);
    // The current playlist is asked for only until an answer has moved it away from -2.
    if (m_currentPlaylist.load() == -2 && m_playlistPoll.Due(now))
        QueueCommand(CXBMCCommand::GetCurrentPlaylist(), TagCurrentPlaylist, 1, true);
    if (m_nowPlayingPoll.Due(now))
        QueueCommand(CXBMCCommand::GetCurrentlyPlaying(), TagNowPlaying, 1, true);
}

void CXBMCDevice::QueueCommand(const std::string& path, int32_t tag, uint32_t times, bool once)
{
    // The builder is shared by the tick thread and the transport thread (answers queue too).
    CCriticalSectionGuard guard(SendLock());
    // When the request cannot be built, nothing is queued. Otherwise QueueRequest or
    // QueueRequestOnce is called `times` times for the one request built, so a `times` of 0 queues
    // nothing.
    if (!OutStream().BuildHttpGetRequest(path.data(), static_cast<uint32_t>(path.size()), GetHost()))
        return;
    OutStream().AppendHttpHeaderEnd();
    for (uint32_t i = 0; i < times; ++i)
    {
        if (once)
            CHTTPDevice::QueueRequestOnce(tag);
        else
            CHTTPDevice::QueueRequest(tag);
    }
}

uint8_t CXBMCDevice::GetLibraryMode()
{
    // These readers take the library lock because answers change the same fields on the transport
    // thread.
    CCriticalSectionGuard guard(&m_libraryLock);
    return m_libraryMode;
}

int32_t CXBMCDevice::GetCurrentItem()
{
    CCriticalSectionGuard guard(&m_libraryLock);
    return m_currentItem;
}

size_t CXBMCDevice::GetPlaylistEntryCount()
{
    CCriticalSectionGuard guard(&m_libraryLock);
    return m_playlistEntries.size();
}

size_t CXBMCDevice::GetShareCount()
{
    CCriticalSectionGuard guard(&m_libraryLock);
    return m_shares.size();
}

// ---- The library list box (callers hold the library lock) ------------------------------------

void CXBMCDevice::Navigate(int32_t row)
{
    // Negative rows are ignored. `entry` turns a list row into an entry index (row 3 into entry
    // 2), since row 0 is "..." in every mode except the root. For row 0 it wraps, but no branch
    // reads it then.
    if (row < 0)
        return;
    auto entry = static_cast<size_t>(row) - 1;
    switch (m_libraryMode)
    {
    case ModeRoot:
        // At the root, row 0 asks for the music shares and row 1 for the video shares; any other
        // row does nothing.
        if (row == 0)
            QueueCommand(CXBMCCommand::GetShares(false), TagMusicShares);
        else if (row == 1)
            QueueCommand(CXBMCCommand::GetShares(true), TagVideoShares);
        break;
    case ModeMusicShares:
    case ModeVideoShares:
        // Row 0 goes back to the root without a request; any other row opens its share into
        // playlist 0 for music or playlist 1 for video.
        if (row == 0)
            ShowRoot();
        else
            OpenShare(entry, m_libraryMode == ModeMusicShares ? 0 : 1);
        break;
    case ModeMusicPlaylist:
    case ModeVideoPlaylist:
        if (row == 0)
            QueueCommand(CXBMCCommand::GetShares(m_libraryMode == ModeVideoPlaylist),
                         m_libraryMode == ModeVideoPlaylist ? TagVideoShares : TagMusicShares);
        else if (entry < m_playlistEntries.size())
            QueueCommand(CXBMCCommand::PlayFile(m_playlistEntries[entry]), TagCommand);
        break;
    default:
        break;
    }
}

void CXBMCDevice::ShowRoot()
{
    // The root list is built here, with no request.
    m_libraryMode = ModeRoot;
    ClearList();
    AddRow(0, "Music");
    AddRow(1, "Video");
}

void CXBMCDevice::OpenShare(size_t index, int32_t playlist)
{
    // -1 makes the next now-playing answer count as a change, so the row that plays from the new
    // playlist gets selected. The requests go out in this order: clear, add, make current, list
    // the contents.
    m_currentItem = -1;
    QueueCommand(CXBMCCommand::ClearPlayList(playlist), TagCommand);
    // A row the entries no longer hold (the list changed under the finger) has no path to add;
    // the rest goes as for any share, so the playlist is still made current and listed.
    if (index < m_shares.size())
        QueueCommand(CXBMCCommand::AddToPlayList(m_shares[index].path, playlist), TagCommand);
    QueueCommand(CXBMCCommand::SetCurrentPlaylist(playlist), TagCommand);
    RequestPlaylistContents(playlist);
}

void CXBMCDevice::RequestPlaylistContents(int32_t playlist)
{
    // The media centre writes the new item's thumbnail: every dynamic image fetches again.
    PostEvent(CDeviceEvent::Make(0, EventRefreshAllDynamicImages));
    // The contents answer turns the shares mode into the matching playlist mode.
    QueueCommand(CXBMCCommand::GetPlaylistContents(playlist), TagPlaylistContents);
}
