// The item-to-device layer: an item's press, release, hold, value or bytes become the device
// operations of the channels bound to it.
#include "interface/ItemToDevice.h"

#include "common/NerulanValue.h"
#include "devices/base/AbstractDevice.h"
#include "interface/AbstractDialogSystem.h"
#include "interface/DialogItem.h"

namespace
{
// The device sees only the low 16 bits of the address as its channel, so 0x00030005 reaches
// channel 5, while FindDevice is given the whole address.
uint16_t ChannelOf(uint32_t address)
{
    return static_cast<uint16_t>(address & 0xFFFF);
}

enum class ValueCall
{
    Press,
    Release,
    SetValue,
};

// One value call on the device of the address; the value is echoed only when a device took it.
void SendValue(ValueCall call, uint32_t address, float value)
{
    // When no device answers the address, nothing is sent and the dialog system's item value is
    // left as it was.
    CAbstractDevice* device = FindDevice(address);
    if (!device)
        return;
    // The value object lives only for the device call and is deleted right after it returns, so a
    // device cannot keep the pointer.
    CNerulanValue* sent = CNerulanValue::NewFloat(value);
    switch (call)
    {
    case ValueCall::Press:
        device->Press(ChannelOf(address), sent);
        break;
    case ValueCall::Release:
        device->Release(ChannelOf(address), sent);
        break;
    case ValueCall::SetValue:
        device->SetValue(ChannelOf(address), sent);
        break;
    }
    delete sent;
    // The echo uses the same full address, and it is sent only when a dialog system exists.
    if (g_pDialogSystem)
        g_pDialogSystem->SetItemValue(address, value);
}

// A new run of a sequence begins only once the previous one has ended.
void RestartSequence(ItemCommandSequence& sequence)
{
    // A nextIndex at or past count means the last run has finished. With count 3, a nextIndex of 3
    // rewinds to 0, while 1 stays where it is, so a press during a run does not restart it.
    if (sequence.nextIndex >= sequence.count)
        sequence.nextIndex = 0;
    // The timers are woken whenever the sequence has steps, including in the middle of a run.
    if (sequence.count > 0 && g_pDialogSystem != nullptr)
        g_pDialogSystem->WakeItemTimers();
}

// A null item gives no calls, and the addresses are visited in index order.
template <class Fn> void ForEachAddress(CDialogItem* item, Fn fn)
{
    if (!item)
        return;
    for (int32_t i = 0; i < item->GetAddressCount(); ++i)
        fn(item->GetAddress(i));
}

void AfterPress(CDialogItem* item)
{
    RestartSequence(item->m_pressSequence);
    // The held time starts again from zero, so the next hold counts from this press.
    item->m_holdSequence.heldMs = 0;
}

void AfterRelease(CDialogItem* item)
{
    RestartSequence(item->m_releaseSequence);
    item->m_holdSequence.heldMs = 0;
}
} // namespace

void PressChannel(uint32_t address)
{
    // The device gets no value here, and nothing is echoed to the dialog system, unlike the value
    // sends.
    if (CAbstractDevice* device = FindDevice(address))
        device->Press(ChannelOf(address), nullptr);
}

void ReleaseChannel(uint32_t address)
{
    if (CAbstractDevice* device = FindDevice(address))
        device->Release(ChannelOf(address), nullptr);
}

void HoldChannel(uint32_t address, uint32_t elapsedMs)
{
    if (CAbstractDevice* device = FindDevice(address))
        device->Hold(ChannelOf(address), elapsedMs);
}

void SendChannelValue(uint32_t address, float value)
{
    SendValue(ValueCall::SetValue, address, value);
}

void PressItemChannels(CDialogItem* item)
{
    // ForEachAddress tolerates null, but AfterPress dereferences the item, so the check is needed
    // here.
    if (!item)
        return;
    ForEachAddress(item, [](uint32_t address) { PressChannel(address); });
    AfterPress(item);
}

void PressItemChannelsWithValue(CDialogItem* item, float value)
{
    if (!item)
        return;
    ForEachAddress(item, [value](uint32_t address) { SendValue(ValueCall::Press, address, value); });
    AfterPress(item);
}

void ReleaseItemChannels(CDialogItem* item)
{
    if (!item)
        return;
    ForEachAddress(item, [](uint32_t address) { ReleaseChannel(address); });
    AfterRelease(item);
}

void ReleaseItemChannelsWithValue(CDialogItem* item, float value)
{
    if (!item)
        return;
    ForEachAddress(item, [value](uint32_t address) { SendValue(ValueCall::Release, address, value); });
    AfterRelease(item);
}

// Holds and value sends touch neither a sequence nor the held time.
void HoldItemChannels(CDialogItem* item, uint32_t elapsedMs)
{
    ForEachAddress(item, [elapsedMs](uint32_t address) { HoldChannel(address, elapsedMs); });
}

void SendItemValue(CDialogItem* item, float value)
{
    ForEachAddress(item, [value](uint32_t address) { SendValue(ValueCall::SetValue, address, value); });
}

void SendItemBytes(CDialogItem* item, const uint8_t* bytes, uint32_t length)
{
    // Only the device of the first address gets the bytes, with no channel. An item without
    // addresses sends nothing.
    if (!item || item->GetAddressCount() == 0)
        return;
    if (CAbstractDevice* device = FindDevice(item->GetAddress(0)))
        device->SendBytes(bytes, length);
}
