// The stop order's Disconnect of every device: devices that wait for their server's goodbye wait
// at once, so the stop takes one wait, not the sum of all.
#include <gtest/gtest.h>

#include <atomic>

#include "devices/base/AbstractDevice.h"
#include "platform/Clock.h"
#include "sound/OpenALLoader.h"
#include "support/AppTestSupport.h"

namespace
{
using Device = CInterfaceFileWriter::Device;

constexpr uint32_t kGoodbyeWait = 500;

// A device whose Disconnect waits for a goodbye that takes kGoodbyeWait.
class CSlowGoodbye : public CAbstractDevice
{
public:
    void Disconnect() override
    {
        platform::SleepMs(kGoodbyeWait);
        ++disconnects;
    }
    std::atomic<int> disconnects{0};
};

class StopDlg : public CClientDlg
{
public:
    StopDlg() : CClientDlg(nullptr, nullptr) {}
    ~StopDlg() override { Shutdown(); }
    void StopDevices() { DisconnectDevices(); }

    CSlowGoodbye devices[3];

protected:
    CAbstractDevice* CreateDevice(const DeviceRecord&, bool& known) override
    {
        known = true;
        return m_next < 3 ? &devices[m_next++] : nullptr;
    }
    // The devices are the test's: the list lets go of them without deleting them.
    void DeleteDevices() override
    {
        if (g_pDeviceList == GetDeviceList())
            g_pDeviceList = nullptr;
        if (GetDeviceList())
            GetDeviceList()->RemoveAll();
    }

private:
    int m_next = 0;
};

class DeviceStopTest : public ::testing::Test
{
protected:
    void SetUp() override { SetOpenALLibraryName("libnerulan-test-no-sound.so"); }
    void TearDown() override { SetOpenALLibraryName(nullptr); }

    HeadlessSdl m_sdl;
    TempFolder m_folder;
};

TEST_F(DeviceStopTest, DevicesDisconnectAtOnce)
{
    StopDlg dialog;
    CInterfaceFileWriter writer;
    CInterfaceFileWriter::Header header;
    header.designWidth = 64;
    header.designHeight = 48;
    writer.PutHeader(header);
    std::vector<Device> table(3);
    for (uint32_t i = 0; i < 3; ++i)
    {
        table[i].id = i + 1;
        table[i].type = 0x02;
        table[i].host = "127.0.0.1";
        table[i].port = 1;
    }
    writer.PutDeviceTable(table);
    const std::string path = m_folder.Write("Main.qvr", writer.Bytes());
    ASSERT_TRUE(dialog.CreateMainWindow());
    ASSERT_TRUE(dialog.LoadInterfaceHeader(path.c_str()));
    ASSERT_TRUE(dialog.LoadDevices());
    ASSERT_EQ(dialog.GetDeviceList()->GetCount(), 3);

    const uint32_t start = platform::ClockMs();
    dialog.StopDevices();
    const uint32_t took = platform::ClockMs() - start;
    for (const CSlowGoodbye& device : dialog.devices)
        EXPECT_EQ(device.disconnects, 1);
    EXPECT_GE(took, kGoodbyeWait);
    // One after the other they would take three waits.
    EXPECT_LT(took, 2 * kGoodbyeWait);
}
} // namespace
