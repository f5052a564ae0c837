#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "devices/base/AbstractChannel.h"
#include "devices/base/DeviceEvent.h"

class CAbstractDevice;

// Posts channel feedback as the channel's report kind. The value goes as float bits for the kinds
// whose value is a float (1 set value, 2 set slider value, 3 step value) and as an integer
// (truncated toward zero, platform/FloatToInt.h) for every other kind; the arguments stay 0.
//
// Use in a driver (any thread):
//
//     CReportPoster m_poster{*this};                          // member
//
//     m_poster.Post(channel->GetId(), channel->GetReportKind(), level);   // on every report
//     m_poster.PostIfChanged(*channel, channel->m_value, level);          // only on a change
//     m_poster.StoreAndPost(channel->GetId(), kind, channel->m_value, level);  // stored, every report
//
// PostIfChanged keeps the value in the driver's std::atomic (the channel's stored value), compares
// and stores in one step, and posts nothing for a send-only channel (the value is stored all the
// same). A channel that keeps its value in a form of its own (the raw bytes of its type) compares
// that form and posts the number it stands for:
//
//     m_poster.PostIfChanged(channel->GetId(), kind, channel->m_raw, raw, channel->ToDouble(raw));
//
// The kinds that need a text or an object never reach a driver that posts numbers: the
// loader refuses such channels (CAbstractDevice::AcceptsReportKind).
//
// Texts for items go through PostText, the one place that lays a text record out the way the
// drain reads it (the state in the value, the wide text in the argument):
//
//     m_poster.PostText(channel->GetId(), EventSetItemText, 0, WideText(AnsiToWideN(bytes, n)));
class CReportPoster
{
public:
    explicit CReportPoster(CAbstractDevice& device) : m_device(device) {}

    static bool IsFloatKind(uint8_t kind);
    // The record for a value reported on a channel with this report kind.
    static CDeviceEvent MakeEvent(uint32_t channel, uint8_t kind, double value);

    void Post(uint32_t channel, uint8_t kind, double value);

    // A wide text made with new[] (the string functions' copies), owned until the record takes it.
    using WideText = std::unique_ptr<char16_t[]>;
    // The record that sets (kind 4) or appends (kind 5) a text on a state of the bound items
    // (-1 for every state). The record owns the text; a null text reaches the items as null.
    static CDeviceEvent MakeTextEvent(uint32_t channel, uint8_t kind, int32_t state, WideText text);
    void PostText(uint32_t channel, uint8_t kind, int32_t state, WideText text);

    // Stores the value; posts it when it differs from the one stored before. True when posted.
    template <class T> bool PostIfChanged(uint32_t channel, uint8_t kind, std::atomic<T>& stored, T value)
    {
        return PostIfChanged(channel, kind, stored, value, static_cast<double>(value));
    }
    // As above for a value stored in a form of its own: `value` is compared and stored, `shown` is
    // posted.
    template <class T>
    bool PostIfChanged(uint32_t channel, uint8_t kind, std::atomic<T>& stored, T value, double shown)
    {
        if (stored.exchange(value) == value)
            return false;
        Post(channel, kind, shown);
        return true;
    }
    template <class T> bool PostIfChanged(const CAbstractChannel& channel, std::atomic<T>& stored, T value)
    {
        if (stored.exchange(value) == value || !channel.TakesFeedback())
            return false;
        Post(channel.GetId(), channel.GetReportKind(), static_cast<double>(value));
        return true;
    }
    // Stores the value and posts it on every report, changed or not: for the families whose items
    // see each report of a module, a repeated one too.
    template <class T> void StoreAndPost(uint32_t channel, uint8_t kind, std::atomic<T>& stored, T value)
    {
        stored = value;
        Post(channel, kind, static_cast<double>(value));
    }

private:
    CAbstractDevice& m_device;
};
