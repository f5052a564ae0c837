// A serial join from a scripted Crestron processor on 127.0.0.1 reaching a real button through the
// device's drain: the text the item shows is what the processor sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/base/DeviceParams.h"
#include "devices/controllers/crestron/CrestronDevice.h"
#include "devices/support/DeviceTick.h"
#include "interface/DialogItemState.h"
#include "interface/support/ButtonTestSupport.h"
#include "support/TcpPeer.h"

using buttontest::Button;
using buttontest::CButtonHarness;
using buttontest::Page;
using device_test::TickWithin;

namespace
{
using Bytes = std::vector<uint8_t>;

// The driver's transport thread stops before the harness's interface goes.
class CCrestronUnderTest : public CCrestronDevice
{
public:
    ~CCrestronUnderTest() override { DeleteTransport(); }
};

std::u16string TextOf(CDialogItem* item, int32_t state)
{
    CDialogItemState* s = item ? item->GetStateAt(state) : nullptr;
    return s && s->m_text ? std::u16string(s->m_text) : u"(none)";
}

class CrestronToItem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_h.Ready());
        ASSERT_TRUE(m_peer.Ok());
        m_h.AddDevice(2); // the loader keeps an address only when its device exists
        // Serial join 7 on channel 7 of device 2; digital join 5 on channel 5 (the marker).
        ASSERT_TRUE(m_h.Load({Page("Main", {Button(CDialogPopup::ChildButton, 1, {0x00020007}),
                                            Button(CDialogPopup::ChildButton, 1, {0x00020005}, 2, 300)})}));
        m_device.SetId(2);
        m_device.SetDialogSystem(m_h.System());
        const Bytes serial{0, 7, 0, 0, 0};
        const Bytes digital{0, 5, 0, 0, 0};
        m_device.AddChannel(7, 19, EventSetItemText, 0, static_cast<uint32_t>(serial.size()), serial.data());
        m_device.AddChannel(5, 1, EventSetItemValue, 0, static_cast<uint32_t>(digital.size()),
                            digital.data());
        DeviceParams params;
        params.host = "127.0.0.1";
        params.port = m_peer.Port();
        params.value = 3;
        ASSERT_TRUE(m_device.Configure(&params));
        // The processor asks, the panel connects, the handle 12 34 is given.
        ASSERT_TRUE(TickWithin(m_device, 10000, [&] { return m_peer.Accepted() >= 1; }));
        ASSERT_TRUE(m_peer.Send({0x0F, 0x00, 0x01, 0x02}));
        ASSERT_TRUE(m_peer.WaitBytes(10, 10000));
        ASSERT_TRUE(m_peer.Send({0x02, 0x00, 0x02, 0x12, 0x34}));
        ASSERT_TRUE(
            TickWithin(m_device, 10000, [&] { return m_device.GetState() == CAbstractDevice::StateOnline; }));
    }

    CButtonHarness m_h;
    TcpPeer m_peer;
    CCrestronUnderTest m_device;
};

TEST_F(CrestronToItem, SerialJoinSetsTheTextOfStateZero)
{
    CDialogItem* bound = m_h.Child(0);
    CDialogItem* marker = m_h.Child(1);
    ASSERT_NE(bound, nullptr);
    ASSERT_NE(marker, nullptr);
    const int32_t shownState = bound->GetState();

    // Serial join 7 "On", then digital join 5 high: once the second shows, the first was drained.
    ASSERT_TRUE(m_peer.Send({0x05, 0x00, 0x07, 0x12, 0x34, 0x04, 0x12, 0x07, 'O', 'n'}));
    ASSERT_TRUE(m_peer.Send({0x05, 0x00, 0x06, 0x12, 0x34, 0x03, 0x00, 0x05, 0x00}));
    ASSERT_TRUE(TickWithin(m_device, 10000, [&] { return marker->GetValue() == 1.0f; }));

    EXPECT_EQ(TextOf(bound, 0), u"On");
    EXPECT_EQ(TextOf(bound, 1), u"(none)");   // only state 0 takes the text
    EXPECT_EQ(bound->GetState(), shownState); // the text's record is no state change

    // A later text replaces it; Windows-1252 bytes arrive as their characters.
    ASSERT_TRUE(m_peer.Send({0x05, 0x00, 0x08, 0x12, 0x34, 0x05, 0x12, 0x07, 'C', 'a', 0xE9}));
    ASSERT_TRUE(m_peer.Send({0x05, 0x00, 0x06, 0x12, 0x34, 0x03, 0x00, 0x05, 0x80}));
    ASSERT_TRUE(TickWithin(m_device, 10000, [&] { return marker->GetValue() == 0.0f; }));
    EXPECT_EQ(TextOf(bound, 0), u"Ca\u00E9");
}
} // namespace
