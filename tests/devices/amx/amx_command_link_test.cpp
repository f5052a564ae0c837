// Panel commands from the scripted master on 127.0.0.1 run through the link's own interpreter: a
// text command reaches the item of its text address, and a list-box row given a channel by the
// master pushes that channel on the link when the row is pressed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "common/NerulanValue.h"
#include "devices/amx/support/AmxBlobs.h"
#include "devices/amx/support/AmxTestDevice.h"
#include "devices/base/DeviceParams.h"
#include "devices/support/DeviceTick.h"
#include "platform/Clock.h"
#include "support/AmxMaster.h"

namespace
{
using namespace amx_test;

constexpr uint16_t kPanel = 10001;
constexpr uint32_t kTextFive = 1; // text address 5 on port 1
constexpr uint32_t kListBox = 2;  // text address 10 on port 1
constexpr uint32_t kButton = 3;   // port 1 channel 17

// The payload of a command message to the panel's port.
ByteList CommandPayload(uint16_t port, const std::string& text)
{
    return Join({Words({kPanel, port, 5}), {1}, Words({static_cast<uint16_t>(text.size())}), Text(text)});
}

class AmxCommandLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(master.Ok());
        device = std::make_unique<AmxTestDevice>();
        device->interpret = true;
        Add(kTextFive, 0, NumberBlob(1, 1, 5));
        Add(kListBox, 0, NumberBlob(1, 1, 10));
        Add(kButton, 1, NumberBlob(2, 1, 17));
        DeviceParams params;
        params.host = "127.0.0.1";
        params.port = master.Port();
        params.value = kPanel;
        ASSERT_TRUE(device->Configure(&params));
        device->Connect();
        ASSERT_TRUE(master.WaitMessages(1, 10000));
        master.Send(0x0001, {}, 0x0208);
        ASSERT_TRUE(master.WaitCommand(0x008C, 10000));
        ASSERT_TRUE(Tick([&] { return device->GetState() == CAbstractDevice::StateOnline; }));
    }
    void TearDown() override { device.reset(); }

    void Add(uint32_t id, uint8_t channelClass, const ByteList& blob)
    {
        device->AddChannel(id, channelClass, 1, 0, static_cast<uint32_t>(blob.size()), blob.data());
    }
    template <typename Predicate> bool Tick(Predicate done, uint32_t ms = 10000)
    {
        return device_test::Tick(*device, done, ms);
    }
    // Sends a command message and waits for the panel's acknowledgement of it.
    void Command(uint16_t port, const std::string& text)
    {
        const size_t before = master.Messages().size();
        const uint16_t id = master.Send(0x000C, CommandPayload(port, text));
        ASSERT_TRUE(master.WaitCommand(0x0001, 10000, before)) << text;
        EXPECT_EQ(master.Messages().back().id, id) << text;
    }
    // The first call of this operation the interface received, waiting for it.
    bool WaitCall(const std::string& name, std::string& found)
    {
        return Tick(
            [&]
            {
                const std::vector<std::string> calls = device->sink.Calls(name);
                if (calls.empty())
                    return false;
                found = calls[0];
                return true;
            });
    }

    AmxMaster master;
    std::unique_ptr<AmxTestDevice> device;
};

TEST_F(AmxCommandLink, TextCommandSetsTheTextOfItsAddressInAllStates)
{
    Command(1, "^TXT-5,0,Hello");
    std::string text;
    ASSERT_TRUE(WaitCall("SetItemText", text));
    EXPECT_EQ(text, "SetItemText(" + std::to_string(kTextFive) + ", -1, \"Hello\")"); // every state
    EXPECT_EQ(device->Commands(), std::vector<std::string>{"1:^TXT-5,0,Hello"});

    // The same address on a port with no such text address changes nothing: once the text sent
    // after it has arrived, it is the only call.
    device->sink.Clear();
    Command(2, "^TXT-5,0,Other");
    Command(1, "^TXT-5,0,After");
    ASSERT_TRUE(WaitCall("SetItemText", text));
    EXPECT_EQ(device->sink.Calls(),
              std::vector<std::string>{"SetItemText(" + std::to_string(kTextFive) + ", -1, \"After\")"});
}

TEST_F(AmxCommandLink, ListRowGivenAChannelPushesThatChannelWhenPressed)
{
    const uint16_t lastId = master.Messages().back().id;
    Command(1, "QVLB_CHANNEL-10,3,2,55");
    std::string row;
    ASSERT_TRUE(WaitCall("ListBoxSetRowChannel", row));
    const std::string rowThree = "ListBoxSetRowChannel(" + std::to_string(kListBox) + ", 3, ";
    ASSERT_EQ(row.compare(0, rowThree.size(), rowThree), 0) << row;
    // The row's channel address: this device's id, then the channel made for port 2 channel 55.
    const uint32_t address = static_cast<uint32_t>(std::stoul(row.substr(rowThree.size()), nullptr, 16));
    EXPECT_EQ(address >> 16, device->GetId());
    const uint16_t rowChannel = static_cast<uint16_t>(address & 0xFFFF);
    EXPECT_NE(rowChannel, kTextFive);
    EXPECT_NE(rowChannel, kListBox);
    EXPECT_NE(rowChannel, kButton);

    // Pressing the row presses that channel: a push for port 2 channel 55, then its release.
    const size_t before = master.Messages().size();
    CNerulanValue none;
    device->Press(rowChannel, &none);
    device->Release(rowChannel, &none);
    ASSERT_TRUE(master.WaitMessages(before + 2, 10000));
    const std::vector<Message> all = master.Messages();
    ASSERT_EQ(all.size(), before + 2);
    // Acknowledgements answer with the master's id, so the push takes the next id after the
    // registration's last message.
    EXPECT_EQ(all[before].bytes, PanelFrame(0x0084, Words({kPanel, 2, 5, 55}), 0x0200,
                                            static_cast<uint16_t>(lastId + 1), 5, kPanel));
    EXPECT_EQ(all[before + 1].bytes, PanelFrame(0x0085, Words({kPanel, 2, 5, 55}), 0x0200,
                                                static_cast<uint16_t>(lastId + 2), 5, kPanel));
    EXPECT_EQ(master.Leftover(), 0u);

    // The same row channel again finds the channel already made.
    device->sink.Clear();
    Command(1, "QVLB_CHANNEL-10,4,2,55");
    ASSERT_TRUE(WaitCall("ListBoxSetRowChannel", row));
    char expected[64];
    std::snprintf(expected, sizeof expected, "ListBoxSetRowChannel(%u, 4, 0x%08X)", kListBox, address);
    EXPECT_EQ(row, expected);
}
} // namespace
