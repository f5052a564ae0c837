// A unit with a sparse map (libmodbus answering exception 2 for one address) against blocks laid
// out across gaps: every channel is still read.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/NerulanValue.h"
#include "devices/buses/modbus/ModbusTCPDevice.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/HeldClock.h"
#include "devices/support/RecordingSink.h"
#include "support/ModbusServerPeer.h"
#include "support/ModbusTestDevice.h"

namespace
{
using modbus_test::Blob;
using modbus_test::TcpParams;

struct SparseCase
{
    const char* what;
    std::string function; // the read the server refuses across its hole
    std::string hole;
    uint8_t table;
    uint8_t valueType;
    std::vector<uint16_t> addresses; // one channel each, ids 1, 2, ...
    std::vector<std::string> wanted; // what the interface receives, in any order
};

void PrintTo(const SparseCase& c, std::ostream* out)
{
    *out << c.what;
}

class ModbusSparseMap : public ::testing::TestWithParam<SparseCase>
{
};

TEST_P(ModbusSparseMap, BlocksAcrossGapsAreReadAsTheirParts)
{
    const SparseCase& c = GetParam();
    ModbusServerPeer server;
    ASSERT_TRUE(server.StartTcp({"--hole", c.function, c.hole})) << server.Log();
    device_test::CRecordingSink sink;
    device_test::CHeldClock<CModbusTCPDevice> device;
    device.SetDialogSystem(&sink);
    DeviceParams params = TcpParams(server.Port(), 50);
    ASSERT_TRUE(device.Configure(&params));
    device.BeginChannels();
    uint32_t id = 1;
    for (uint16_t address : c.addresses)
    {
        // Initial value 7: every value read differs from it, so each is posted.
        const std::vector<uint8_t> blob = Blob(1, 0, c.table, address, 7);
        ASSERT_TRUE(device.AddChannel(id++, c.valueType, EventSetItemValue, 0,
                                      static_cast<uint32_t>(blob.size()), blob.data()));
    }
    device.EndChannels();
    // The addresses lie in one block, across the hole.
    ASSERT_EQ(device.Blocks().size(), 1u);
    ASSERT_TRUE(device.Connect());
    const bool all = device_test::Tick(device,
                                       [&]
                                       {
                                           for (const std::string& call : c.wanted)
                                               if (!sink.Holds(call))
                                                   return false;
                                           return true;
                                       });
    EXPECT_TRUE(all) << sink.Text() << server.Log();
}

// Holding registers read 1000 + address; coils are on at multiples of 3.
INSTANTIATE_TEST_SUITE_P(
    Tables, ModbusSparseMap,
    ::testing::Values(SparseCase{"registers",
                                 "3",
                                 "12",
                                 ModbusHoldingRegisters,
                                 ValueUInt16,
                                 {10, 11, 14, 15},
                                 {"SetItemValue(1, 1010)", "SetItemValue(2, 1011)", "SetItemValue(3, 1014)",
                                  "SetItemValue(4, 1015)"}},
                      SparseCase{"coils",
                                 "1",
                                 "3",
                                 ModbusCoils,
                                 ValueBool,
                                 {0, 1, 6},
                                 {"SetItemValue(1, 1)", "SetItemValue(2, 0)", "SetItemValue(3, 1)"}}),
    [](const ::testing::TestParamInfo<SparseCase>& info) { return std::string(info.param.what); });
} // namespace
