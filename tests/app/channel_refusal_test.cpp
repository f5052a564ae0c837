// Which channels of the device table the loader keeps: a channel is refused only when its driver
// would post its report kind and cannot make what that kind needs (a text, an object). A command
// channel whose report-kind byte is never read must stay, or the button bound to it sends nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
} // namespace
