// The Shturman drivers judged by what the bus and the interface receive: a channel with a short
// blob, and the value reply of a module whose first value channel only sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/NerulanValue.h"
#include "devices/base/DeviceParams.h"
#include "devices/buses/shturman/ShturmanD12SS20Codec.h"
#include "devices/buses/shturman/ShturmanD12SS20TcpDevice.h"
#include "devices/buses/shturman/ShturmanXXV07TCPDevice.h"
#include "devices/shturman/support/ShturmanTestSupport.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/HeldClock.h"
#include "devices/support/RecordingSink.h"
#include "support/TcpPeer.h"

namespace
{
using shturman_test::Bytes;
using shturman_test::Framed;
using Codec = CShturmanD12SS20Codec;
using driver_test::Hex;

template <class Driver> class ShturmanReview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.Ok());
        device.SetDialogSystem(&sink);
    }
    bool Add(uint32_t id, uint8_t type, const Bytes& blob, uint8_t direction = 0)
    {
        return device.AddChannel(id, type, 1, direction, static_cast<uint32_t>(blob.size()), blob.data());
    }
    void Start(uint32_t pollPeriod)
    {
        DeviceParams params;
        params.host = "127.0.0.1";
        params.port = peer.Port();
        params.value = pollPeriod;
        ASSERT_TRUE(device.Configure(&params));
        ASSERT_TRUE(
            device_test::Tick(device, [&] { return device.GetState() == CAbstractDevice::StateOnline; }));
    }

    TcpPeer peer;
    device_test::CRecordingSink sink;
    device_test::CHeldClock<Driver> device;
};

using XXV07Review = ShturmanReview<CShturmanXXV07TCPDevice>;
using D12SS20Review = ShturmanReview<CShturmanD12SS20TcpDevice>;

// A channel whose blob is too short to read is kept as it is (module 0, value 0): its module is
// polled like any other's.
TEST_F(XXV07Review, AChannelWithAShortBlobIsKept)
{
    EXPECT_TRUE(Add(1, ValueBool, {1, 5, 2}));
    EXPECT_TRUE(Add(2, ValueBool, {}));
    ASSERT_NO_FATAL_FAILURE(Start(1000));
    ASSERT_TRUE(device_test::Tick(device, [&] { return peer.Bytes().size() >= 3; }));
    EXPECT_EQ(Hex(peer.Bytes()), "80 71 00");
}

// The value reply goes to the module's first value channel (kind 18); when that one only sends,
// no channel takes it, not even a later one. Pair channels (kinds 16, 17) pass over send-only
// ones.
TEST_F(D12SS20Review, TheValueReplyBelongsToTheFirstValueChannelOnly)
{
    ASSERT_TRUE(Add(1, ValueInt32, {0, 3, 18, 0}, 2));
    ASSERT_TRUE(Add(2, ValueInt32, {0, 3, 18, 0}));
    ASSERT_TRUE(Add(3, ValueInt32, {0, 3, 16}, 2));
    ASSERT_TRUE(Add(4, ValueInt32, {0, 3, 16}));
    // Module 3 is found, of the type whose commands carry values.
    peer.AddReply(Codec::Frame(3, 0x22), Framed({0x83, 0x02, 0x01}));
    peer.AddReply(Codec::Frame(3, 0x5E), Framed({0x83, 0x05, 0x06, 0x08, 0x20, 0x09}));
    peer.AddReply(Codec::Frame(3, 0x64), Framed({0x83, 0x02, 0x09}));
    peer.AddReply(Codec::Frame(3, 0x36), Framed({0x83, 0x06, 0x00, 0x11, 0x00, 0x00, 0x22}));
    ASSERT_NO_FATAL_FAILURE(Start(100));
    // The pair reply follows the value reply in each pass: once it is applied, so was the value.
    ASSERT_TRUE(device_test::Tick(device, [&] { return sink.Holds("SetItemValue(4, 17)"); })) << sink.Text();
    EXPECT_TRUE(sink.Calls("SetItemValue").size() >= 1);
    for (const std::string& call : sink.Calls())
        EXPECT_EQ(call, "SetItemValue(4, 17)");
}
} // namespace
