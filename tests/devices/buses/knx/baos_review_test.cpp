// The object server's direction rule on writes: a channel marked as never written is not written
// by any operation, while the same channel without the mark is.
#include <gtest/gtest.h>
#include <memory>

#include "devices/buses/knx/BAOS1xTcpDevice.h"
#include "devices/support/HeldClock.h"
#include "devices/support/RecordingSink.h"
#include "support/ScriptedLink.h"

namespace
{
using knx_test::Bytes;
using knx_test::CScriptedTransport;

class CSinkBaos1x : public device_test::CHeldClock<CBAOS1xTcpDevice>
{
public:
    CSinkBaos1x()
    {
        transport = new CScriptedTransport(this);
        m_transport = transport;
        SetDeviceTime(1000);
        SetDialogSystem(&sink);
    }
    ~CSinkBaos1x() override { DeleteTransport(); }
    CScriptedTransport* transport;
    device_test::CRecordingSink sink;
};

TEST(BaosReview, ChannelsMarkedNeverWrittenAreNotWrittenByAnyOperation)
{
    struct Case
    {
        const char* what;
        uint8_t action; // 1 Press, 2 Release, 3 SetValue: the operation below matches it
        uint8_t direction;
        bool written;
    };
    const Case cases[] = {
        {"press, both ways", 1, 0, true},     {"press, never written", 1, 1, false},
        {"release, both ways", 2, 0, true},   {"release, never written", 2, 1, false},
        {"set value, both ways", 3, 0, true}, {"set value, never written", 3, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CSinkBaos1x device;
        // Action, subtype, datapoint 5, command 3, initial value 1 (an unsigned byte).
        const Bytes blob{c.action, 0, 5, 3, 1};
        ASSERT_TRUE(device.AddChannel(1, ValueUInt8, 1, c.direction, static_cast<uint32_t>(blob.size()),
                                      blob.data()));
        device.EndChannels();
        ASSERT_TRUE(device.Connect());
        device.transport->Up();
        device.Update();
        // The read at connect, answered, so that the link is free for a write.
        const std::vector<Bytes> read = device.transport->Take();
        ASSERT_EQ(read.size(), 1u);
        ASSERT_EQ(read[0], (Bytes{0xF0, 0x05, 0x05, 0x01}));
        device.transport->Deliver(Bytes{0xF0, 0x85, 0x05, 0x01, 0x05, 0x01, 0x01});
        device.Update();

        std::unique_ptr<CNerulanValue> value(CNerulanValue::NewInt(7));
        bool accepted = false;
        if (c.action == 1)
            accepted = device.Press(1, nullptr);
        else if (c.action == 2)
            accepted = device.Release(1, nullptr);
        else
            accepted = device.SetValue(1, value.get());
        EXPECT_EQ(accepted, c.written);
        device.Update();
        const std::vector<Bytes> sent = device.transport->Take();
        if (c.written)
        {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0][1], 0x06); // a datapoint write
        }
        else
            EXPECT_TRUE(sent.empty());
    }
}
} // namespace
