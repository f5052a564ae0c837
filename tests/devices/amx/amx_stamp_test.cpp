// The AMX link's silence time-out against a master on 127.0.0.1, with the panel's clock held: a
// master message the link's thread stamps a millisecond after the tick read its time keeps the
// link (under steady traffic that happens often), and a month of silence still drops it.
#include <gtest/gtest.h>

#include <memory>

#include "devices/amx/support/AmxBlobs.h"
#include "devices/base/DeviceParams.h"
#include "devices/controllers/amx/AMXDevice.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/HeldClock.h"
#include "devices/support/RecordingSink.h"
#include "support/AmxMaster.h"

namespace
{
using namespace amx_test;

constexpr uint16_t kPanel = 10001;
constexpr uint32_t kDayMs = 24u * 60u * 60u * 1000u;

class AmxStamp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(master.Ok());
        device = std::make_unique<device_test::CHeldClock<CAMXDevice>>();
        device->SetId(3);
        device->SetDialogSystem(&sink);
        const ByteList blob = NumberBlob(3, 1, 3); // slider, port 1 level 3
        device->AddChannel(2, 6, 1, 0, static_cast<uint32_t>(blob.size()), blob.data());
        DeviceParams params;
        params.host = "127.0.0.1";
        params.port = master.Port();
        params.value = kPanel;
        ASSERT_TRUE(device->Configure(&params));
        device->SetDeviceTime(kT0);
        device->Connect();
        ASSERT_TRUE(master.WaitMessages(1, 10000));
        master.Send(0x0001, {}, 0x0208);
        ASSERT_TRUE(master.WaitCommand(0x008C, 10000));
        ASSERT_TRUE(
            device_test::Tick(*device, [&] { return device->GetState() == CAbstractDevice::StateOnline; }));
    }
    void TearDown() override { device.reset(); }
    // A level message from the master, taken by the link while the clock reads `at`.
    void LevelAt(uint32_t at, uint8_t level)
    {
        device->SetDeviceTime(at);
        sink.Clear();
        master.Send(0x000A, Join({Words({kPanel, 1, 5, 3}), {0x10, level}}));
        ASSERT_TRUE(device_test::Tick(*device, [&] { return sink.Count() > 0; })) << sink.Text();
    }

    static constexpr uint32_t kT0 = 500000;
    AmxMaster master;
    device_test::CRecordingSink sink;
    std::unique_ptr<device_test::CHeldClock<CAMXDevice>> device;
};

TEST_F(AmxStamp, AMessageStampedJustAfterTheTickReadTheTimeKeepsTheLink)
{
    LevelAt(kT0 + 1, 40);
    // The tick read its time a millisecond before the link's thread stamped the level.
    device->SetDeviceTime(kT0);
    device->Update();
    EXPECT_EQ(device->GetState(), CAbstractDevice::StateOnline);
    // The link still carries the next level, and the master saw no drop.
    LevelAt(kT0 + 2, 41);
    EXPECT_EQ(device->GetState(), CAbstractDevice::StateOnline);
    EXPECT_EQ(master.Accepted(), 1);
}

TEST_F(AmxStamp, AMonthOfSilenceDropsTheLink)
{
    LevelAt(kT0 + 1, 40);
    device->SetDeviceTime(kT0 + 1 + 30 * kDayMs);
    device->Update();
    EXPECT_EQ(device->GetState(), CAbstractDevice::StateIdle);
}
} // namespace
