/*
 * Every override here has an empty body that reads none of its arguments, so null texts, names or
 * sprite data pass through harmlessly. The list-box, edit-box and held-item calls that
 * CRecordingSink overrides are not overridden here, so CDeviceEventSink's own versions of those
 * run for a test built on this sink.
 */
#pragma once
#include "devices/base/DeviceEventSink.h"

// A sink that ignores every operation: a driver's test derives from it and overrides only the
// operations it records.
class CNullEventSink : public CDeviceEventSink
{
public:
    // The parameters are unnamed, so no body here reads them; a derived test names only the ones
    // it records.
    void SetItemValue(uint32_t, float) override {}
    void SetSliderValue(uint32_t, float) override {}
    void StepItemValue(uint32_t, float) override {}
    void SetItemText(uint32_t, int32_t, const char16_t*) override {}
    void AppendItemText(uint32_t, int32_t, const char16_t*) override {}
    void SetItemState(uint32_t, int32_t, int32_t, uint32_t) override {}
    void SetItemFillColor(uint32_t, int32_t, uint32_t) override {}
    void SetItemTextColor(uint32_t, int32_t, uint32_t) override {}
    void SetItemBorderColor(uint32_t, int32_t, uint32_t) override {}
    void SetItemOpacity(uint32_t, int32_t, uint8_t) override {}
    void SetItemEnabled(uint32_t, bool) override {}
    void SetItemVisible(uint32_t, bool) override {}
    void SetItemBitmapByName(uint32_t, int32_t, const char*) override {}
    void SetItemBitmapById(uint32_t, int32_t, uint32_t) override {}
    void SetItemIconById(uint32_t, int32_t, uint32_t) override {}
    void SetItemBitmapAlignment(uint32_t, int32_t, uint8_t) override {}
    void SetItemIconAlignment(uint32_t, int32_t, uint8_t) override {}
    void SetItemTextAlignment(uint32_t, int32_t, uint8_t) override {}
    void SetItemStateById(uint32_t, int32_t) override {}
    // Page and popup names are never dereferenced, so a null name costs nothing here.
    void ShowPage(const char*) override {}
    void ShowPopup(const char*, const char*) override {}
    void HidePopup(const char*, const char*) override {}
    void TogglePopup(const char*, const char*) override {}
    void HidePopupGroup(const char*) override {}
    void HidePopupOnAllPages(const char*) override {}
    void HideAllPopupsOnPage(const char*) override {}
    void HideAllPopups() override {}
    // The sprite data pointer is not read; a test that needs its fields overrides these and copies
    // them during the call.
    void AddDynamicImage(const char*, const CDynamicSpriteData*) override {}
    void ChangeDynamicImage(const char*, const CDynamicSpriteData*) override {}
    void RefreshDynamicImage(const char*, uint32_t) override {}
    void RefreshAllDynamicImages() override {}
};
