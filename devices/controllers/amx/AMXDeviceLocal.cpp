// Port-0 channels: served by the panel itself, never sent to the master (tick thread).
#include <cstdio>
#include <memory>
#include <string>

#include "common/StringFunctions.h"
#include "devices/base/DeviceEventSink.h"
#include "devices/controllers/amx/AMXDevice.h"
#include "devices/toolkit/ReportPoster.h"

namespace
{
// Channel 1 on port 0 shows the link state: 1 while the device is online, else 0, posted again on
// every pass.
constexpr uint32_t kLinkStateChannel = 1;
constexpr uint32_t kFirstKey = 201;
constexpr uint32_t kLastKey = 216;
// Mode keys 220 to 224 pick modes 0 to 4 to stay; 225 to 229 pick the same modes for one keyboard
// key only, so 227 is one-shot mode 2.
constexpr uint32_t kFirstModeKey = 220;
constexpr uint32_t kFirstOneShotKey = 225;
constexpr uint32_t kLastModeKey = 229;
// Level 31 on port 0 shows the mode as the item state mode * 2.
constexpr uint32_t kModeLevel = 31;
// Modes run 0 to 4; SetKeyboardMode turns any other value into 0.
constexpr int32_t kModes = 5;

const char* const kWeekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// The edit-box event each of the keys 203 to 216 posts.
uint8_t KeyEvent(uint32_t key)
{
    // Entry n serves key 203 + n, so the 14 entries cover keys 203 to 216; RunKeyboardKey handles
    // 201 and 202 before it would call here.
    static const uint8_t kEvents[] = {
        EventEditBoxSend,        EventEditBoxKey46,      EventEditBoxKey47,      EventEditBoxCaretLeft,
        EventEditBoxCaretRight,  EventEditBoxBackspace,  EventEditBoxDeleteChar, EventClearFocusedEditBox,
        EventClearPageEditBoxes, EventSendPageEditBoxes, EventFocusNextEditBox,  EventFocusPreviousEditBox,
        EventEditBoxCaretHome,   EventEditBoxCaretEnd};
    return kEvents[key - 203];
}

int32_t Hour12(int32_t hour)
{
    // Hours 13 to 23 become 1 to 11 and 12 stays 12, so 14:05 shows as 02:05 in the 12-hour
    // formats.
    return hour > 12 ? hour - 12 : hour;
}
} // namespace

std::tm CAMXDevice::LocalTime() const
{
    // localtime_r fills the caller's struct instead of shared static storage, so callers on other
    // threads do not overwrite this result.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Clock texts and the link state are refreshed on every pass; the mode keys and the mode level
// only when the mode differs from the one last posted.
void CAMXDevice::UpdateVirtualChannels()
{
    const std::tm now = LocalTime();
    const bool online = GetState() == StateOnline;
    // After any mode or one-shot change m_postedMode is -1, which no mode equals, so the keys are
    // reposted even when the mode number stays the same, as when a one-shot of the current mode
    // begins.
    const bool modeChanged = m_keyboardMode != m_postedMode;
    // Panel commands on the transport thread can add channels, so the list is walked under its
    // lock.
    CCriticalSectionGuard guard(&m_channelLock);
    for (const auto& c : m_channels)
    {
        if (c->GetPort() != 0)
            continue;
        if (c->GetKind() == AmxKindTextAddress)
        {
            UpdateClockChannel(*c, now);
        }
        else if (c->GetKind() == AmxKindChannel && c->GetNumber() == kLinkStateChannel)
        {
            PostValue(c->GetId(), EventSetItemValue, online ? 1.0f : 0.0f);
        }
        else if (modeChanged && c->Is(AmxClassChannel, AmxKindChannel) && c->GetNumber() >= kFirstModeKey &&
                 c->GetNumber() <= kLastModeKey)
        {
            const bool oneShotKey = c->GetNumber() >= kFirstOneShotKey;
            const uint32_t mode = c->GetNumber() - (oneShotKey ? kFirstOneShotKey : kFirstModeKey);
            // A key is lit only when both its mode and its one-shot kind match: in one-shot mode
            // 2, key 227 is on and 222 is off.
            const bool on = static_cast<int32_t>(mode) == m_keyboardMode && oneShotKey == m_oneShot;
            PostValue(c->GetId(), EventSetItemValue, on ? 1.0f : 0.0f);
        }
    }
    if (!modeChanged)
        return;
    if (CAMXChannel* level = FindChannel(kModeLevel, AmxClassLevel, AmxKindLevel, 0))
    {
        // The level's item goes to the state the mode gives, from wherever it was.
        const uintptr_t state = static_cast<uintptr_t>(m_keyboardMode * 2);
        // Mode 3 gives state 6; even states are the off states RunLocalAction reads back, while
        // key 201 marks its item with the odd state mode * 2 + 1.
        PostEvent(CDeviceEvent::Make(level->GetId(), EventSetItemState, state, state, 0));
    }
    // Recorded only after posting, so the keys and the level are sent once per change.
    m_postedMode = m_keyboardMode;
}

// The stamp has minute resolution, so a clock channel posts new text at most once a minute, when
// the minute or the date has moved.
void CAMXDevice::UpdateClockChannel(CAMXChannel& channel, const std::tm& now)
{
    CAMXChannel::ClockStamp stamp;
    stamp.year = static_cast<uint16_t>(now.tm_year + 1900);
    stamp.month = static_cast<uint16_t>(now.tm_mon + 1);
    stamp.weekday = static_cast<uint16_t>(now.tm_wday);
    stamp.day = static_cast<uint16_t>(now.tm_mday);
    stamp.hour = static_cast<uint16_t>(now.tm_hour);
    stamp.minute = static_cast<uint16_t>(now.tm_min);
    if (stamp == channel.m_clockStamp)
        return;
    // The stamp is stored before the number is checked, so a text-address channel with no format
    // number is stamped and then leaves at the default case.
    channel.m_clockStamp = stamp;
    const int year = stamp.year;
    const int month = stamp.month;
    const int day = stamp.day;
    const int hour = stamp.hour;
    const int minute = stamp.minute;
    // An out-of-range weekday or month gives an empty name rather than an index past the tables.
    const char* weekday = stamp.weekday < 7 ? kWeekdays[stamp.weekday] : "";
    const char* monthName = month >= 1 && month <= 12 ? kMonths[month - 1] : "";
    char text[64];
    // At 14:05, 141 gives 02:05, 142 gives 02:05 PM and 143 gives 14:05; 151 gives the weekday
    // name and 152 to 158 the date in the orders shown, with four-digit years.
    switch (channel.GetNumber())
    {
    case 141:
        std::snprintf(text, sizeof text, "%.2d:%.2d", Hour12(hour), minute);
        break;
    case 142:
        std::snprintf(text, sizeof text, "%.2d:%.2d %s", Hour12(hour), minute, hour < 12 ? "AM" : "PM");
        break;
    case 143:
        std::snprintf(text, sizeof text, "%.2d:%.2d", hour, minute);
        break;
    case 151:
        std::snprintf(text, sizeof text, "%s", weekday);
        break;
    case 152:
        std::snprintf(text, sizeof text, "%.2d/%.2d", month, day);
        break;
    case 153:
        std::snprintf(text, sizeof text, "%.2d/%.2d", day, month);
        break;
    case 154:
        std::snprintf(text, sizeof text, "%.2d/%.2d/%.4d", month, day, year);
        break;
    case 155:
        std::snprintf(text, sizeof text, "%.2d/%.2d/%.4d", day, month, year);
        break;
    case 156:
        std::snprintf(text, sizeof text, "%s %.2d, %.4d", monthName, day, year);
        break;
    case 157:
        std::snprintf(text, sizeof text, "%.2d %s, %.4d", day, monthName, year);
        break;
    case 158:
        std::snprintf(text, sizeof text, "%.4d/%.2d/%.2d", year, month, day);
        break;
    default:
        return;
    }
    CReportPoster(*this).PostText(channel.GetId(), EventSetItemText, 0,
                                  CReportPoster::WideText(AnsiToWide(text)));
}

// Keyboard keys and any number outside the mode keys end a one-shot, so a one-shot mode lasts for
// one such press; mode keys choose the new mode.
void CAMXDevice::RunLocalAction(const CAMXChannel& channel)
{
    const uint32_t number = channel.GetNumber();
    if (number >= kFirstKey && number <= kLastKey)
    {
        RunKeyboardKey(channel);
        EndOneShot();
        return;
    }
    if (number < kFirstModeKey || number > kLastModeKey)
    {
        EndOneShot();
        return;
    }
    const bool oneShot = number >= kFirstOneShotKey;
    // Key 223 gives mode 3 to stay; key 228 gives mode 3 for one key.
    const int32_t mode = static_cast<int32_t>(number - (oneShot ? kFirstOneShotKey : kFirstModeKey));
    // A mode key whose item shows an odd state is on: pressing it goes back to mode 0.
    CDeviceEventSink* system = GetDialogSystem();
    // Mode-0 keys never read the state and so always select mode 0; without a dialog system the
    // state counts as 0.
    const int32_t shown = mode != 0 && system ? system->GetHeldItemState() : 0;
    // BeginOneShot runs before the mode changes so it saves the mode in force: in mode 2, pressing
    // 226 saves 2 and sets mode 1, and the next keyboard key restores 2.
    if (oneShot)
        BeginOneShot();
    else
        EndOneShot();
    // An odd state (the key already on) selects mode 0; an even one selects the key's mode.
    SetKeyboardMode(shown % 2 == 0 ? mode : 0);
}

void CAMXDevice::RunKeyboardKey(const CAMXChannel& channel)
{
    const uint32_t number = channel.GetNumber();
    const uint32_t id = channel.GetId();
    // Key 201 inserts the held item's text, when it has any, into the edit box, then marks that
    // item with the odd state mode * 2 + 1; with no dialog system the state goes to item 0.
    if (number == 201)
    {
        CDeviceEventSink* system = GetDialogSystem();
        uint32_t item = 0;
        if (system)
        {
            std::u16string text;
            if (system->GetHeldItemText(text) && !text.empty())
            {
                CDeviceEvent event = CDeviceEvent::Make(id, EventEditBoxInsertText);
                event.SetValueText(WStrDup(text.c_str()));
                PostEvent(event);
            }
            item = system->GetHeldItemId();
        }
        PostEvent(
            CDeviceEvent::Make(item, EventSetItemStateById, static_cast<uintptr_t>(m_keyboardMode * 2 + 1)));
        return;
    }
    if (number == 202)
    {
        CDeviceEvent event = CDeviceEvent::Make(id, EventEditBoxInsertText);
        event.SetValueText(WStrDup(u" "));
        PostEvent(event);
        return;
    }
    // Keys 203 to 216 each post their edit-box event; RunLocalAction sends only 201 to 216 here.
    PostEvent(CDeviceEvent::Make(id, KeyEvent(number)));
}

void CAMXDevice::SetKeyboardMode(int32_t mode)
{
    m_keyboardMode = mode >= 0 && mode < kModes ? mode : 0;
    // Setting -1 makes the next UpdateVirtualChannels repost the mode keys and the level.
    m_postedMode = -1;
}

void CAMXDevice::BeginOneShot()
{
    // A one-shot started during another one-shot saves mode 0, so after it the mode returns to 0
    // rather than to the first one-shot's mode.
    m_savedMode = m_oneShot ? 0 : m_keyboardMode;
    m_oneShot = true;
    m_postedMode = -1;
}

void CAMXDevice::EndOneShot()
{
    // Outside a one-shot this does nothing, so every press that is not a mode key can call it.
    if (!m_oneShot)
        return;
    m_keyboardMode = m_savedMode;
    m_oneShot = false;
    m_savedMode = 0;
    m_postedMode = -1;
}
