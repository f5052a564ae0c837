// The list-box and edit-box kinds of the drain (32 to 58). Texts reach the interface only through
// the record's typed views, so a number posted where a text belongs arrives as null.
#include "devices/base/AbstractDevice.h"
#include "devices/base/DeviceEventSink.h"

// Reached from DispatchEvent for kinds 32 to 58; each record becomes at most one call of the sink.
void CAbstractDevice::DispatchWidgetEvent(const CDeviceEvent& event, uint32_t address)
{
    CDeviceEventSink* system = m_dialogSystem;
    // The pointer-sized fields are cut to their low 32 bits, so a posted -1 arrives as 0xFFFFFFFF
    // and the int32_t casts below turn it back into -1.
    uint32_t value = static_cast<uint32_t>(event.value);
    uint32_t argument = static_cast<uint32_t>(event.argument);
    switch (event.kind)
    {
    case EventListBoxClear:
        system->ListBoxClear(address);
        break;
    case EventListBoxAddRows:
        system->ListBoxAddRows(address, value, argument);
        break;
    case EventListBoxSetResistance:
        system->ListBoxSetResistance(address, static_cast<int32_t>(value));
        break;
    case EventListBoxSetScrollColor:
        system->ListBoxSetScrollColor(address, value);
        break;
    case EventListBoxShowScrollBar:
        system->ListBoxShowScrollBar(address, value != 0);
        break;
    case EventListBoxSetIndent:
        system->ListBoxSetIndent(address, static_cast<int32_t>(value));
        break;
    case EventListBoxSelectRow:
        // Any non-zero argument selects the row; only 0 deselects it.
        system->ListBoxSelectRow(address, value, argument != 0);
        break;
    case EventListBoxSetRowChannel:
        system->ListBoxSetRowChannel(address, value, argument);
        break;
    case EventListBoxSetRowText:
        // Null unless the record owns a wide text in argument, so a posted number reaches the sink
        // as no text.
        system->ListBoxSetRowText(address, value, event.ArgumentWide());
        break;
    case EventListBoxSetRowBitmap:
        system->ListBoxSetRowBitmap(address, value, event.ArgumentNarrow());
        break;
    case EventListBoxClearRowFlips:
        system->ListBoxClearRowFlips(address, value);
        break;
    case EventListBoxAddRowFlip:
        // Only the low byte of argument is the flip type, so 0x1FF arrives as 0xFF; the text comes
        // from second and is null unless second owns a narrow text.
        system->ListBoxAddRowFlip(address, value, static_cast<uint8_t>(argument), event.SecondNarrow());
        break;
    case EventClearFocusedEditBox:
        system->ClearFocusedEditBox();
        break;
    case EventEditBoxInsertText:
        // Null unless value holds an owned wide text.
        system->EditBoxInsertText(event.ValueWide());
        break;
    case EventEditBoxCaretLeft:
    case EventEditBoxCaretRight:
    case EventEditBoxCaretHome:
    case EventEditBoxCaretEnd:
    case EventEditBoxBackspace:
    case EventEditBoxDeleteChar:
    case EventEditBoxSend:
        // The kind itself is passed on, so the sink tells the seven commands apart by its number,
        // 48 to 54.
        system->EditBoxCommand(event.kind);
        break;
    case EventClearPageEditBoxes:
        system->ClearPageEditBoxes();
        break;
    case EventSendPageEditBoxes:
        system->SendPageEditBoxes();
        break;
    case EventFocusNextEditBox:
        system->FocusNextEditBox();
        break;
    case EventFocusPreviousEditBox:
        system->FocusPreviousEditBox();
        break;
    default:
        // 46 and 47 do nothing.
        break;
    }
}
