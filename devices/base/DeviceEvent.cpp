/*
 * Decides which event kinds must carry a text or an object, and frees the heap blocks a record
 * owns as its ownership mask records them; numbers in the fields are never taken for pointers.
 */
#include "devices/base/DeviceEvent.h"

#include "common/DynamicSpriteData.h"

// Only the kinds listed here return true; any other number, including 0 and numbers past the last
// kind, returns false.
bool DeviceEventKindNeedsPayload(uint8_t kind)
{
    switch (kind)
    {
    case EventSetItemText:
    case EventAppendItemText:
    case EventSetItemBitmapByName:
    case EventClearItemIcon:
    case EventShowPage:
    case EventShowPopup:
    case EventHidePopup:
    case EventTogglePopup:
    case EventHidePopupGroup:
    case EventHidePopupOnAllPages:
    case EventHideAllPopupsOnPage:
    case EventAddDynamicImage:
    case EventChangeDynamicImage:
    case EventRefreshDynamicImage:
    case EventListBoxSetRowText:
    case EventListBoxSetRowBitmap:
    case EventListBoxAddRowFlip:
    case EventEditBoxInsertText:
        return true;
    default:
        return false;
    }
}

// Each owned block is deleted with the form it was made with. For example, a mask of 0x11 frees
// value with delete[] and argument with delete, and leaves second untouched.
void CDeviceEvent::FreePayloads()
{
    if (owned & ValueNarrowText)
        delete[] reinterpret_cast<char*>(value);
    if (owned & ValueWideText)
        delete[] reinterpret_cast<char16_t*>(value);
    if (owned & ArgumentNarrowText)
        delete[] reinterpret_cast<char*>(argument);
    if (owned & ArgumentWideText)
        delete[] reinterpret_cast<char16_t*>(argument);
    if (owned & ArgumentObject)
        delete reinterpret_cast<CDynamicSpriteData*>(argument);
    if (owned & SecondNarrowText)
        delete[] reinterpret_cast<char*>(second);
    if (owned & SecondWideText)
        delete[] reinterpret_cast<char16_t*>(second);
    // The fields are cleared only after every delete has read them; a field holding a plain number
    // keeps it.
    if (owned & (ValueNarrowText | ValueWideText))
        value = 0;
    if (owned & (ArgumentNarrowText | ArgumentWideText | ArgumentObject))
        argument = 0;
    if (owned & (SecondNarrowText | SecondWideText))
        second = 0;
    owned = OwnsNothing;
}
