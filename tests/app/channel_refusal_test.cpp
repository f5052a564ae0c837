// Which channels of the device table the loader keeps: a channel is refused only when its driver
// would post its report kind and cannot make what that kind needs (a text, an object). A command
// channel whose report-kind byte is never read must stay, or the button bound to it sends nothing.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "devices/buses/shturman/ShturmanD12SS20Codec.h"
#include "devices/buses/shturman/ShturmanD12SS20TcpDevice.h"
#include "devices/controllers/custom/CustomChannel.h"
#include "devices/controllers/custom/CustomTCPDevice.h"
#include "devices/support/DeviceTick.h"
#include "devices/table/DeviceFactory.h"
#include "devices/table/DeviceTypeRow.h"
#include "sound/OpenALLoader.h"
#include "support/AppTestSupport.h"
#include "support/TcpPeer.h"

namespace
{
using Device = CInterfaceFileWriter::Device;
using Channel = CInterfaceFileWriter::Channel;

// A custom channel's blob: kind, two unused words, repeat count, the bytes' length, the bytes.
std::vector<uint8_t> CustomBlob(uint8_t kind, const std::string& bytes)
{
    std::vector<uint8_t> blob{kind, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
        blob.push_back(static_cast<uint8_t>(length >> (8 * i)));
    blob.insert(blob.end(), bytes.begin(), bytes.end());
    return blob;
}

using Bytes = std::vector<uint8_t>;

// A report kind that needs a text: a driver that posts it with a number is refused the channel.
constexpr uint8_t kTextKind = 4;

// A HelvarNet channel: action, poll period 0, command, bit 0, the group (4 bytes) or the device
// address, the value, fade time 0.
Bytes HelvarNetBlob(uint8_t command, std::array<uint8_t, 4> target, uint8_t value)
{
    return {1, 0, 0, 0, 0, command, 0, target[0], target[1], target[2], target[3], value, 0, 0, 0, 0};
}

Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The real D12SS20 driver, showing which channels it was given.
class CD12SS20Seen : public CShturmanD12SS20TcpDevice
{
public:
    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < m_channels.Size(); ++i)
            ids.push_back(m_channels.At(i)->GetId());
        return ids;
    }
};

class RefusalDlg : public CClientDlg
{
public:
    RefusalDlg() : CClientDlg(nullptr, nullptr) {}
    ~RefusalDlg() override { Shutdown(); }

protected:
    CAbstractDevice* CreateDevice(const DeviceRecord& record, bool& known) override
    {
        static const DeviceTypeRow rows[] = {
            {0x84, "D12SS20 seen", ParamForm::Number, Requirement::HostAndPort, 0, MakeDevice<CD12SS20Seen>},
        };
        if (record.type == 0x84)
            return CDeviceFactory(rows).Create(record.type, record.host, record.port, record.parameters,
                                               known);
        return CClientDlg::CreateDevice(record, known);
    }
};

// A bus driver's channels whose report-kind byte holds a text kind the driver never posts for
// them (a send-only channel, or a command no answer ever reaches), and a feedback channel that
// holds the same kind. All are press channels: the refused one, pressed first, would be heard
// before the others had the loader kept it.
struct KeptRow
{
    const char* driver;
    uint32_t type;
    const char* parameters;
    std::vector<Channel> kept; // pressed in this order, after the refused one
    Channel refused;
    // The equipment's answers: what it hears, what it says back.
    std::vector<std::pair<Bytes, Bytes>> answers;
    // What the equipment hears first: the link's own opening, then the kept channels' commands.
    Bytes heard;
    // When the driver takes commands; null: once online.
    std::function<bool(CAbstractDevice&)> ready;
};

class ChannelRefusal : public ::testing::Test
{
protected:
    void SetUp() override { SetOpenALLibraryName("libnerulan-test-no-sound.so"); }
    void TearDown() override { SetOpenALLibraryName(nullptr); }

    bool ReadTable(CClientDlg& dialog, const std::vector<Device>& devices)
    {
        CInterfaceFileWriter table;
        table.PutDeviceTable(devices);
        table.PutU32(0);
        CInterfaceFileWriter writer;
        CInterfaceFileWriter::Header header;
        header.designWidth = 64;
        header.designHeight = 48;
        writer.PutHeader(header);
        writer.PutBytes(table.Bytes().data(), table.Bytes().size());
        const std::string path = m_folder.Write("Main.qvr", writer.Bytes());
        EXPECT_TRUE(dialog.CreateMainWindow());
        EXPECT_TRUE(dialog.LoadInterfaceHeader(path.c_str()));
        return dialog.LoadDevices();
    }
    // Loads the row's device, links it to its equipment and presses its buttons: the refused one
    // first, then every kept one, as the bound items would.
    void PressThrough(const KeptRow& row);

    HeadlessSdl m_sdl;
    TempFolder m_folder;
};

TEST_F(ChannelRefusal, CustomCommandChannelsAreKeptWhateverTheirUnusedReportKind)
{
    TcpPeer peer;
    ASSERT_TRUE(peer.Ok());
    // Report kinds that need a text or an object; a custom device posts a report kind only from a
    // kind-3 pattern channel.
    const uint8_t textKinds[] = {4, 5, 13, 15, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30, 40, 41, 43, 45};
    Device custom;
    custom.id = 4;
    custom.type = 0x61;
    custom.host = "127.0.0.1";
    custom.port = peer.Port();
    uint32_t id = 1;
    for (uint8_t kind : textKinds)
    {
        custom.channels.push_back(
            Channel{id, 6, kind, 0, CustomBlob(CustomKindPress, "P" + std::to_string(id) + ";")});
        custom.channels.push_back(Channel{id, 6, kind, 0, CustomBlob(CustomKindRelease, "R;")});
        custom.channels.push_back(Channel{id, 6, kind, 0, CustomBlob(CustomKindHold, "H;")});
        ++id;
    }
    // A feedback pattern would post its report kind with a number: refused for a text kind, kept
    // for a number kind.
    custom.channels.push_back(Channel{100, 6, 21, 0, CustomBlob(CustomKindFeedback, "POPUP")});
    custom.channels.push_back(Channel{101, 6, 1, 0, CustomBlob(CustomKindFeedback, "LEVEL")});
    RefusalDlg dialog;
    ASSERT_TRUE(ReadTable(dialog, {custom}));
    ASSERT_EQ(dialog.GetDeviceList()->GetCount(), 1);
    auto* device = dynamic_cast<CCustomTCPDevice*>(dialog.GetDeviceList()->Get<CAbstractDevice>(0));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetChannelCount(), static_cast<int32_t>(3 * sizeof textKinds + 1));
    EXPECT_EQ(device->FindChannel(100), nullptr);
    EXPECT_NE(device->FindChannel(101), nullptr);

    // Every button sends its press and its release.
    device->Connect();
    ASSERT_TRUE(
        device_test::Tick(*device, [&] { return device->GetState() == CAbstractDevice::StateOnline; }));
    std::string expected;
    for (uint32_t press = 1; press < id; ++press)
    {
        EXPECT_TRUE(device->Press(static_cast<uint16_t>(press), nullptr)) << press;
        EXPECT_TRUE(device->Release(static_cast<uint16_t>(press), nullptr)) << press;
        expected += "P" + std::to_string(press) + ";R;";
    }
    ASSERT_TRUE(peer.WaitBytes(expected.size(), 10000));
    const std::vector<uint8_t> bytes = peer.Bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    dialog.Shutdown();
}

TEST_F(ChannelRefusal, AD12SS20TimeChannelIsKeptWithItsTextKind)
{
    Device d12;
    d12.id = 5;
    d12.type = 0x84;
    d12.host = "127.0.0.1";
    d12.port = 1;
    d12.parameters = "0";
    d12.channels = {
        Channel{1, 6, 4, 0, {0, 1, 15}},         // the module's clock, shown as a text
        Channel{2, 6, 4, 0, {0, 1, 0, 1, 0, 0}}, // a relay's state would go as a number: refused
        Channel{3, 6, 4, 2, {0, 1, 0, 2, 0, 0}}, // a send-only relay posts nothing
        Channel{4, 6, 1, 0, {0, 1, 0, 3, 0, 0}}, // a relay's state as a value
    };
    RefusalDlg dialog;
    ASSERT_TRUE(ReadTable(dialog, {d12}));
    ASSERT_EQ(dialog.GetDeviceList()->GetCount(), 1);
    auto* device = dynamic_cast<CD12SS20Seen*>(dialog.GetDeviceList()->Get<CAbstractDevice>(0));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Ids(), (std::vector<uint32_t>{1, 3, 4}));
    dialog.Shutdown();
}

std::vector<KeptRow> KeptRows()
{
    const uint8_t both = DirectionBoth;
    const uint8_t sendOnly = DirectionSendOnly;
    using D12Codec = CShturmanD12SS20Codec;
    return {
        // House 6 unit 6 on: the address exchange goes first. Send-only, nothing reported reaches it.
        {"X10",
         0x94,
         nullptr,
         {Channel{1, 6, kTextKind, sendOnly, {1, 6, 6, 2, 0}}},
         Channel{2, 6, kTextKind, both, {1, 3, 3, 2, 0}},
         {},
         {0x04, 0x66},
         nullptr},
        // Module 1, value index 2, extra byte 0x55, channel value 7; a send-only channel takes no
        // status values.
        {"XXV07",
         0x74,
         "0",
         {Channel{1, 6, kTextKind, sendOnly, {1, 1, 2, 0x55, 7}}},
         Channel{2, 6, kTextKind, both, {1, 2, 0, 0, 9}},
         {},
         {0x81, 0x03, 0x02, 0x07, 0x55},
         nullptr},
        // A kind-2 command of module 1 (value 0x85), which no reply reaches; the module is
        // discovered (a version of the new modules) before it takes commands. No polls.
        {"D12SS20",
         0x84,
         "0",
         {Channel{1, 6, kTextKind, both, {1, 1, 2, 0x85}}},
         Channel{2, 6, kTextKind, both, {1, 1, 0, 5, 0x22, 0x11}},
         // A module answers in frames of the same shape: the discovery with 1, the version.
         {{D12Codec::Frame(1, 0x22), D12Codec::Frame(1, 0x01)},
          {D12Codec::Frame(1, 0x5E), D12Codec::Frame(1, 0x06, {0x08, 0x20, 0x09})}},
         Joined({D12Codec::Frame(1, 0x22), D12Codec::Frame(1, 0x5E), D12Codec::Frame(1, 0x06, {0x01, 0x05})}),
         [](CAbstractDevice& d) { return static_cast<CAbstractShturmanD12SS20Device&>(d).IsModuleUsed(1); }},
        // A scene of group 2 (no level answer reaches a group) and a send-only switch of short
        // address 7; the switch of short address 5 takes the level answers. No polls.
        {"Helvar AV",
         0xB4,
         "0",
         {Channel{1, 6, kTextKind, both, {1, 1, 2, 9, 3}}, Channel{2, 6, kTextKind, sendOnly, {1, 0, 7, 11}}},
         Channel{3, 6, kTextKind, both, {1, 0, 5, 11}},
         {{{0x03, 0x82, 0x02, 0x00}, {0x01, 0x82}}, {{0x03, 0x51, 0x85, 0x16}, {0x01, 0x6B}}},
         {0x03, 0x82, 0x02, 0x00, 0x03, 0x51, 0x85, 0x16, 0x03, 0x51, 0x0F, 0x05},
         nullptr},
        // A send-only device level and a device proportion (which no reply matches); a group
        // level takes the replies.
        {"HelvarNet",
         0x101,
         nullptr,
         {Channel{1, 6, kTextKind, sendOnly, HelvarNetBlob(14, {127, 2, 3, 4}, 50)},
          Channel{2, 6, kTextKind, both, HelvarNetBlob(16, {127, 2, 3, 4}, 10)}},
         Channel{3, 6, kTextKind, both, HelvarNetBlob(13, {9, 0, 0, 0}, 40)},
         {},
         PeerText(">V:1,C:14,@127.2.3.4,L:50,F:0#>V:1,C:16,@127.2.3.4,P:10,F:0#"),
         nullptr},
    };
}

void ChannelRefusal::PressThrough(const KeptRow& row)
{
    TcpPeer peer;
    ASSERT_TRUE(peer.Ok());
    for (const auto& [when, answer] : row.answers)
        peer.AddReply(when, answer);
    Device bus;
    bus.id = 6;
    bus.type = row.type;
    bus.host = "127.0.0.1";
    bus.port = peer.Port();
    bus.parameters = row.parameters;
    bus.channels = row.kept;
    bus.channels.push_back(row.refused);
    RefusalDlg dialog;
    ASSERT_TRUE(ReadTable(dialog, {bus}));
    ASSERT_EQ(dialog.GetDeviceList()->GetCount(), 1);
    CAbstractDevice* device = dialog.GetDeviceList()->Get<CAbstractDevice>(0);
    ASSERT_NE(device, nullptr);

    device->Connect();
    ASSERT_TRUE(device_test::Tick(*device,
                                  [&] {
                                      return device->GetState() == CAbstractDevice::StateOnline &&
                                             (!row.ready || row.ready(*device));
                                  }));
    device->Press(static_cast<uint16_t>(row.refused.id), nullptr);
    for (const Channel& channel : row.kept)
        device->Press(static_cast<uint16_t>(channel.id), nullptr);
    ASSERT_TRUE(device_test::Tick(*device, [&] { return peer.Bytes().size() >= row.heard.size(); }));
    // A link that sends a command again when its answer does not come may have added more.
    const Bytes heard = peer.Bytes();
    EXPECT_EQ(Bytes(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(row.heard.size())), row.heard);
    dialog.Shutdown();
}

TEST_F(ChannelRefusal, BusChannelsThatNeverPostTheirReportKindAreKeptAndStillSend)
{
    for (const KeptRow& row : KeptRows())
    {
        SCOPED_TRACE(row.driver);
        PressThrough(row);
    }
}

// Which records of each bus driver a text kind costs the channel: those the driver's feedback
// reaches and posts as the report kind.
TEST_F(ChannelRefusal, ATextKindCostsABusChannelOnlyWhereFeedbackPostsIt)
{
    const uint8_t both = DirectionBoth;
    const uint8_t never = DirectionNeverSent;
    const uint8_t sendOnly = DirectionSendOnly;
    struct Case
    {
        const char* what;
        uint32_t type;
        const char* parameters;
        uint8_t direction;
        Bytes blob;
        bool refused;
    };
    const Case cases[] = {
        {"X10 feedback only", 0x94, nullptr, never, {1, 6, 6, 2, 0}, true},
        {"X10 send-only", 0x94, nullptr, sendOnly, {1, 6, 6, 2, 0}, false},
        {"XXV07 feedback only", 0x74, "0", never, {1, 1, 2, 0, 0}, true},
        {"XXV07 send-only", 0x74, "0", sendOnly, {1, 1, 2, 0, 0}, false},
        {"D12SS20 bit", 0x84, "0", both, {1, 1, 1, 3}, true},
        {"D12SS20 pair", 0x84, "0", both, {1, 1, 16}, true},
        {"D12SS20 pair second", 0x84, "0", never, {1, 1, 17}, true},
        {"D12SS20 value", 0x84, "0", both, {1, 1, 18, 0}, true},
        {"D12SS20 value send-only", 0x84, "0", sendOnly, {1, 1, 18, 0}, false},
        {"D12SS20 command kind 9", 0x84, "0", both, {1, 1, 9, 0}, false},
        {"D12SS20 command kind 14", 0x84, "0", both, {1, 1, 14, 0}, false},
        {"Helvar AV level of a short address", 0xB4, "0", both, {3, 0, 5, 10, 0}, true},
        {"Helvar AV switch, feedback only", 0xB4, "0", never, {1, 0, 5, 11}, true},
        {"Helvar AV scene of a short address", 0xB4, "0", both, {1, 0, 5, 9, 2}, false},
        {"Helvar AV broadcast switch", 0xB4, "0", both, {1, 2, 11, 0}, false},
        {"Helvar AV group level", 0xB4, "0", both, {3, 1, 2, 10, 0}, false},
        {"HelvarNet group scene", 0x101, nullptr, both, HelvarNetBlob(11, {9, 0, 0, 0}, 0), true},
        {"HelvarNet device scene", 0x101, nullptr, both, HelvarNetBlob(12, {127, 2, 3, 4}, 0), true},
        {"HelvarNet device level", 0x101, nullptr, never, HelvarNetBlob(14, {127, 2, 3, 4}, 0), true},
        {"HelvarNet state query", 0x101, nullptr, both, HelvarNetBlob(110, {127, 2, 3, 4}, 0), true},
        {"HelvarNet load level query", 0x101, nullptr, both, HelvarNetBlob(152, {127, 2, 3, 4}, 0), true},
        {"HelvarNet group proportion", 0x101, nullptr, both, HelvarNetBlob(15, {9, 0, 0, 0}, 0), false},
        {"HelvarNet device proportion", 0x101, nullptr, both, HelvarNetBlob(18, {127, 2, 3, 4}, 0), false},
        {"HelvarNet state query, send-only", 0x101, nullptr, sendOnly, HelvarNetBlob(110, {127, 2, 3, 4}, 0),
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        bool known = false;
        std::unique_ptr<CAbstractDevice> device(
            CDeviceFactory().Create(c.type, "127.0.0.1", 1, c.parameters, known));
        ASSERT_NE(device, nullptr);
        const uint32_t length = static_cast<uint32_t>(c.blob.size());
        EXPECT_EQ(device->AcceptsChannel(kTextKind, c.direction, length, c.blob.data()), !c.refused);
        // A number kind is every channel's.
        EXPECT_TRUE(device->AcceptsChannel(EventSetItemValue, c.direction, length, c.blob.data()));
    }
}
} // namespace
