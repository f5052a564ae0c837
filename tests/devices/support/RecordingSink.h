#pragma once
// What the interface receives from a device: every call of the event sink, written as one line in
// the order the drain made them. A driver test sets this sink as the device's dialog system and
// drains the device's ring with the real drain, so the test sees each record the way the items
// will, never the record itself.
//
// Lines are the call's name and its arguments: the channel (the low half of the address), then
// the rest as the interface gets them. Floats print with %g (more digits when %g would lose
// some), colours as 0xRRGGBBAA, texts in double quotes as UTF-8 (null for a null text).
//
//   SetItemValue(7, 25.5)           SetItemText(7, 0, "On")         SetItemState(7, 0, 1, 0)
//   ShowPopup("Menu", null)         ListBoxSetRowText(3, 12, "Song") EditBoxCommand(50)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "devices/base/DeviceEventSink.h"

namespace device_test
{
class CRecordingSink : public CDeviceEventSink
{
public:
    // The calls made so far, oldest first.
    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    // The calls whose name is `name` (the text before the bracket), oldest first.
    std::vector<std::string> Calls(const std::string& name) const
    {
        std::vector<std::string> picked;
        for (const std::string& call : Calls())
            if (call.compare(0, name.size() + 1, name + "(") == 0)
                picked.push_back(call);
        return picked;
    }
    bool Holds(const std::string& call) const
    {
        const std::vector<std::string> calls = Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls.size();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.clear();
    }
    // The whole record, one call a line: for a failing assertion's message.
    std::string Text() const
    {
        std::string text;
        for (const std::string& call : Calls())
            text += call + "\n";
        return text;
    }

    // Channel of an address: the low half. A test that needs the device id too sets this.
    void KeepWholeAddress(bool whole) { m_wholeAddress = whole; }

    // ---- the interface's side ------------------------------------------------------------------
    void SetItemValue(uint32_t a, float v) override { Note("SetItemValue", {Address(a), Number(v)}); }
    void SetSliderValue(uint32_t a, float v) override { Note("SetSliderValue", {Address(a), Number(v)}); }
    void StepItemValue(uint32_t a, float d) override { Note("StepItemValue", {Address(a), Number(d)}); }
    void SetItemText(uint32_t a, int32_t s, const char16_t* t) override
    {
        Note("SetItemText", {Address(a), Int(s), Text(t)});
    }
    void AppendItemText(uint32_t a, int32_t s, const char16_t* t) override
    {
        Note("AppendItemText", {Address(a), Int(s), Text(t)});
    }
    void SetItemState(uint32_t a, int32_t from, int32_t to, uint32_t tenths) override
    {
        Note("SetItemState", {Address(a), Int(from), Int(to), Int(static_cast<int64_t>(tenths))});
    }
    void SetItemFillColor(uint32_t a, int32_t s, uint32_t c) override
    {
        Note("SetItemFillColor", {Address(a), Int(s), Colour(c)});
    }
    void SetItemTextColor(uint32_t a, int32_t s, uint32_t c) override
    {
        Note("SetItemTextColor", {Address(a), Int(s), Colour(c)});
    }
    void SetItemBorderColor(uint32_t a, int32_t s, uint32_t c) override
    {
        Note("SetItemBorderColor", {Address(a), Int(s), Colour(c)});
    }
    void SetItemOpacity(uint32_t a, int32_t s, uint8_t o) override
    {
        Note("SetItemOpacity", {Address(a), Int(s), Int(o)});
    }
    void SetItemEnabled(uint32_t a, bool e) override { Note("SetItemEnabled", {Address(a), Bool(e)}); }
    void SetItemVisible(uint32_t a, bool v) override { Note("SetItemVisible", {Address(a), Bool(v)}); }
    void SetItemBitmapByName(uint32_t a, int32_t s, const char* n) override
    {
        Note("SetItemBitmapByName", {Address(a), Int(s), Text(n)});
    }
    void SetItemBitmapById(uint32_t a, int32_t s, uint32_t id) override
    {
        Note("SetItemBitmapById", {Address(a), Int(s), Int(id)});
    }
    void SetItemIconById(uint32_t a, int32_t s, uint32_t id) override
    {
        Note("SetItemIconById", {Address(a), Int(s), Int(id)});
    }
    void SetItemBitmapAlignment(uint32_t a, int32_t s, uint8_t c) override
    {
        Note("SetItemBitmapAlignment", {Address(a), Int(s), Int(c)});
    }
    void SetItemIconAlignment(uint32_t a, int32_t s, uint8_t c) override
    {
        Note("SetItemIconAlignment", {Address(a), Int(s), Int(c)});
    }
    void SetItemTextAlignment(uint32_t a, int32_t s, uint8_t c) override
    {
        Note("SetItemTextAlignment", {Address(a), Int(s), Int(c)});
    }
    void SetItemStateById(uint32_t id, int32_t s) override
    {
        Note("SetItemStateById", {Int(id), Int(s)});
    }
    void ShowPage(const char* n) override { Note("ShowPage", {Text(n)}); }
    void ShowPopup(const char* p, const char* g) override { Note("ShowPopup", {Text(p), Text(g)}); }
    void HidePopup(const char* p, const char* g) override { Note("HidePopup", {Text(p), Text(g)}); }
    void TogglePopup(const char* p, const char* g) override { Note("TogglePopup", {Text(p), Text(g)}); }
    void HidePopupGroup(const char* g) override { Note("HidePopupGroup", {Text(g)}); }
    void HidePopupOnAllPages(const char* p) override { Note("HidePopupOnAllPages", {Text(p)}); }
    void HideAllPopupsOnPage(const char* g) override { Note("HideAllPopupsOnPage", {Text(g)}); }
    void HideAllPopups() override { Note("HideAllPopups", {}); }
    // The data is the caller's and gone after the call: a test that needs its fields overrides
    // these and copies what it reads.
    void AddDynamicImage(const char* n, const CDynamicSpriteData*) override { Note("AddDynamicImage", {Text(n)}); }
    void ChangeDynamicImage(const char* n, const CDynamicSpriteData*) override
    {
        Note("ChangeDynamicImage", {Text(n)});
    }
    void RefreshDynamicImage(const char* n, uint32_t ms) override
    {
        Note("RefreshDynamicImage", {Text(n), Int(ms)});
    }
    void RefreshAllDynamicImages() override { Note("RefreshAllDynamicImages", {}); }

    void ListBoxClear(uint32_t a) override { Note("ListBoxClear", {Address(a)}); }
    void ListBoxAddRows(uint32_t a, uint32_t count, uint32_t firstId) override
    {
        Note("ListBoxAddRows", {Address(a), Int(count), Int(firstId)});
    }
    void ListBoxSetResistance(uint32_t a, int32_t d) override { Note("ListBoxSetResistance", {Address(a), Int(d)}); }
    void ListBoxSetScrollColor(uint32_t a, uint32_t c) override
    {
        Note("ListBoxSetScrollColor", {Address(a), Colour(c)});
    }
    void ListBoxShowScrollBar(uint32_t a, bool shown) override
    {
        Note("ListBoxShowScrollBar", {Address(a), Bool(shown)});
    }
    void ListBoxSetIndent(uint32_t a, int32_t i) override { Note("ListBoxSetIndent", {Address(a), Int(i)}); }
    void ListBoxSelectRow(uint32_t a, uint32_t row, bool selected) override
    {
        Note("ListBoxSelectRow", {Address(a), Int(row), Bool(selected)});
    }
    void ListBoxSetRowChannel(uint32_t a, uint32_t row, uint32_t channel) override
    {
        Note("ListBoxSetRowChannel", {Address(a), Int(row), Hex(channel)});
    }
    void ListBoxSetRowText(uint32_t a, uint32_t row, const char16_t* t) override
    {
        Note("ListBoxSetRowText", {Address(a), Int(row), Text(t)});
    }
    void ListBoxSetRowBitmap(uint32_t a, uint32_t row, const char* n) override
    {
        Note("ListBoxSetRowBitmap", {Address(a), Int(row), Text(n)});
    }
    void ListBoxClearRowFlips(uint32_t a, uint32_t row) override
    {
        Note("ListBoxClearRowFlips", {Address(a), Int(row)});
    }
    void ListBoxAddRowFlip(uint32_t a, uint32_t row, uint8_t type, const char* t) override
    {
        Note("ListBoxAddRowFlip", {Address(a), Int(row), Int(type), Text(t)});
    }

    void ClearFocusedEditBox() override { Note("ClearFocusedEditBox", {}); }
    void EditBoxInsertText(const char16_t* t) override { Note("EditBoxInsertText", {Text(t)}); }
    void EditBoxCommand(uint8_t kind) override { Note("EditBoxCommand", {Int(kind)}); }
    void ClearPageEditBoxes() override { Note("ClearPageEditBoxes", {}); }
    void SendPageEditBoxes() override { Note("SendPageEditBoxes", {}); }
    void FocusNextEditBox() override { Note("FocusNextEditBox", {}); }
    void FocusPreviousEditBox() override { Note("FocusPreviousEditBox", {}); }

    // The held item (on-screen keyboards): a test sets what the interface would answer.
    int32_t GetHeldItemState() override { return heldState; }
    uint32_t GetHeldItemId() override { return heldId; }
    bool GetHeldItemText(std::u16string& text) override
    {
        if (!heldHasText)
            return false;
        text = heldText;
        return true;
    }
    int32_t heldState = 0;
    uint32_t heldId = 0;
    bool heldHasText = false;
    std::u16string heldText;

private:
    std::string Address(uint32_t address) const
    {
        return m_wholeAddress ? Hex(address) : std::to_string(address & 0xFFFF);
    }
    static std::string Int(int64_t value) { return std::to_string(value); }
    static std::string Bool(bool value) { return value ? "true" : "false"; }
    // %g, with more digits only when %g would not read back as the same float (16777216 prints
    // whole, not as 1.67772e+07).
    static std::string Number(float value)
    {
        char text[32];
        for (int digits = 6; digits <= 9; ++digits)
        {
            std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
            if (std::strtof(text, nullptr) == value)
                break;
        }
        return text;
    }
    static std::string Hex(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", value);
        return text;
    }
    static std::string Colour(uint32_t value) { return Hex(value); }
    static std::string Text(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }
    static std::string Text(const char16_t* text)
    {
        if (!text)
            return "null";
        std::string utf8 = "\"";
        for (const char16_t* c = text; *c; ++c)
            AppendUtf8(utf8, c);
        return utf8 + "\"";
    }
    // One code point from UTF-16 (a pair takes two units; a lone half prints as U+FFFD).
    static void AppendUtf8(std::string& out, const char16_t*& c)
    {
        uint32_t point = *c;
        if (point >= 0xD800 && point <= 0xDBFF && c[1] >= 0xDC00 && c[1] <= 0xDFFF)
        {
            point = 0x10000 + ((point - 0xD800) << 10) + (c[1] - 0xDC00);
            ++c;
        }
        else if (point >= 0xD800 && point <= 0xDFFF)
        {
            point = 0xFFFD;
        }
        if (point < 0x80)
        {
            out += static_cast<char>(point);
        }
        else if (point < 0x800)
        {
            out += static_cast<char>(0xC0 | (point >> 6));
            out += static_cast<char>(0x80 | (point & 0x3F));
        }
        else if (point < 0x10000)
        {
            out += static_cast<char>(0xE0 | (point >> 12));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (point >> 18));
            out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        }
    }
    void Note(const char* name, std::initializer_list<std::string> arguments)
    {
        std::string call = std::string(name) + "(";
        bool first = true;
        for (const std::string& argument : arguments)
        {
            call += first ? "" : ", ";
            call += argument;
            first = false;
        }
        call += ")";
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(call);
    }

    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
    bool m_wholeAddress = false;
};
} // namespace device_test
