#pragma once
// What the C-Bus tests share: a driver whose drained values are recorded and whose clock can be
// moved, a tick loop, and a fixture with the driver and a scripted peer.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/base/DeviceEvent.h"
#include "devices/base/DeviceParams.h"
#include "devices/support/ByteText.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/HeldClock.h"
#include "devices/support/RecordingSink.h"
#include "platform/Clock.h"
#include "support/TcpPeer.h"

namespace cbus_test
{
// The driver with its events drained by the real drain into a recording sink, and a movable
// clock.
template <class Driver> class CRecording : public device_test::CHeldClock<Driver>
{
public:
    CRecording() { this->SetDialogSystem(&sink); }
    ~CRecording() override
    {
        this->DeleteTransport();
        // What is left reaches the sink while it still exists; the base then finds no interface.
        this->DispatchEvents();
        this->SetDialogSystem(nullptr);
    }
    // The values the items received, as the sink wrote them ("SetItemValue(1, 128)").
    std::vector<std::string> Values() const { return sink.Calls("SetItemValue"); }
    // The last value the items of the channel received; false when none.
    bool Last(uint32_t channel, float& value) const
    {
        const std::string prefix = "SetItemValue(" + std::to_string(channel & 0xFFFF) + ", ";
        bool found = false;
        for (const std::string& call : Values())
        {
            if (call.compare(0, prefix.size(), prefix) == 0)
            {
                value = std::stof(call.substr(prefix.size()));
                found = true;
            }
        }
        return found;
    }
    void Clear() { sink.Clear(); }

    device_test::CRecordingSink sink;
};

// Calls Update every 5 ms until `done` holds or `ms` passed; the result is `done`'s last answer.
template <class Device> bool Tick(Device& device, const std::function<bool()>& done, uint32_t ms = 10000)
{
    return device_test::Tick(device, done, ms, 5);
}

using device_test::Text;

// A C-Bus driver and a scripted peer on loopback that it connects to.
template <class Driver> class PeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.Ok());
        device = std::make_unique<CRecording<Driver>>();
    }
    void Add(uint16_t id, const std::vector<uint8_t>& blob)
    {
        ASSERT_TRUE(device->AddChannel(id, 0, 1, 0, static_cast<uint32_t>(blob.size()), blob.data()));
    }
    // Configures the driver for the peer (with `text` as its parameter text), connects
    // and waits until the peer has accepted.
    void Connect(const char* text = nullptr)
    {
        DeviceParams params;
        params.host = "127.0.0.1";
        params.port = peer.Port();
        params.text = text;
        ASSERT_TRUE(device->Configure(&params));
        ASSERT_TRUE(device->Connect());
        ASSERT_TRUE(peer.WaitAccepted(1, 10000));
    }
    // True once the peer has received `text` (anywhere in what it holds).
    bool Received(const std::string& text)
    {
        return Tick(*device, [&] { return Text(peer.Bytes()).find(text) != std::string::npos; });
    }

    TcpPeer peer;
    std::unique_ptr<CRecording<Driver>> device;
};
} // namespace cbus_test
