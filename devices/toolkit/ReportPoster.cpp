#include "devices/toolkit/ReportPoster.h"

#include "devices/base/AbstractDevice.h"
#include "platform/FloatToInt.h"

#include <utility>

bool CReportPoster::IsFloatKind(uint8_t kind)
{
    return kind == EventSetItemValue || kind == EventSetSliderValue || kind == EventStepItemValue;
}

CDeviceEvent CReportPoster::MakeEvent(uint32_t channel, uint8_t kind, double value)
{
    if (IsFloatKind(kind))
        return CDeviceEvent::MakeFloat(channel, kind, static_cast<float>(value));
    // The integer kinds carry a 32-bit word; a negative level keeps its two's-complement bits.
    uint32_t word = static_cast<uint32_t>(platform::FloatToInt32(value));
    return CDeviceEvent::Make(channel, kind, word);
}

void CReportPoster::Post(uint32_t channel, uint8_t kind, double value)
{
    m_device.PostEvent(MakeEvent(channel, kind, value));
}

CDeviceEvent CReportPoster::MakeTextEvent(uint32_t channel, uint8_t kind, int32_t state, WideText text)
{
    // The state travels as its 32-bit word: -1 (every state) arrives as -1.
    CDeviceEvent event = CDeviceEvent::Make(channel, kind, static_cast<uint32_t>(state));
    if (text)
        event.SetArgumentText(text.release());
    return event;
}

void CReportPoster::PostText(uint32_t channel, uint8_t kind, int32_t state, WideText text)
{
    m_device.PostEvent(MakeTextEvent(channel, kind, state, std::move(text)));
}
