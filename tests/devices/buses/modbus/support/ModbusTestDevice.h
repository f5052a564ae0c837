#pragma once
// A Modbus driver under test: its events are drained by the real drain into a
// recording sink, and its clock can be moved forward, so that poll periods and the
// 12 s time-out are tested without waiting.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "devices/base/AbstractDevice.h"
#include "devices/base/DeviceEvent.h"
#include "devices/base/DeviceParams.h"
#include "devices/support/HeldClock.h"
#include "devices/support/RecordingSink.h"
#include "devices/support/ToolkitTestDevice.h"
#include "platform/Clock.h"

namespace modbus_test
{
template <class Driver> class TestDevice : public device_test::CHeldClock<Driver>
{
public:
    TestDevice() { this->SetDialogSystem(&sink); }
    ~TestDevice() override
    {
        this->DeleteTransport();
        // What is left reaches the sink while it still exists; the base then finds no interface.
        this->DispatchEvents();
        this->SetDialogSystem(nullptr);
    }

    // A transport that records what is sent, and the device online at once.
    toolkit_test::CRecordingTransport* UseRecordingTransport(uint32_t pollPeriod)
    {
        auto* transport = new toolkit_test::CRecordingTransport(this);
        this->m_transport = transport;
        this->m_pollPeriod = pollPeriod;
        this->SetState(CAbstractDevice::StateOnline);
        // Nothing here waits for a peer, so the clock stands still between the test's steps and
        // time-outs are checked to the millisecond however slowly the machine runs.
        this->SetDeviceTime(CAbstractDevice::Now());
        return transport;
    }

    void Add(uint32_t id, uint8_t valueType, uint8_t direction, const std::vector<uint8_t>& blob)
    {
        this->AddChannel(id, valueType, EventSetItemValue, direction, static_cast<uint32_t>(blob.size()),
                         blob.data());
    }

    // What the interface received from the drain (tick thread).
    device_test::CRecordingSink sink;

    // Every byte the link handed the driver, kept once the driver has dealt with them: a reply
    // found here has been applied (or dropped) already.
    void OnReceive(const uint8_t* bytes, uint32_t length) override
    {
        Driver::OnReceive(bytes, length);
        std::lock_guard<std::mutex> lock(m_receivedLock);
        m_received.insert(m_received.end(), bytes, bytes + length);
    }
    std::vector<uint8_t> Received() const
    {
        std::lock_guard<std::mutex> lock(m_receivedLock);
        return m_received;
    }

    // Runs Update every 2 ms until the predicate holds; false after ms.
    template <class Predicate> bool UpdateUntil(Predicate done, uint32_t ms)
    {
        const uint32_t start = platform::ClockMs();
        while (!done())
        {
            if (platform::ElapsedMs(platform::ClockMs(), start) >= ms)
                return false;
            this->Update();
            platform::SleepMs(2);
        }
        return true;
    }

    // The last value the items of a channel received; false when none was.
    bool LastValue(uint32_t channel, float& value) const
    {
        const std::string prefix = "SetItemValue(" + std::to_string(channel) + ", ";
        const std::vector<std::string> calls = sink.Calls("SetItemValue");
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        {
            if (it->compare(0, prefix.size(), prefix) == 0)
            {
                value = std::stof(it->substr(prefix.size()));
                return true;
            }
        }
        return false;
    }

private:
    mutable std::mutex m_receivedLock;
    std::vector<uint8_t> m_received;
};

// The 8-byte channel blob: unit, action, table, address, a byte not read,
// initial value.
std::vector<uint8_t> Blob(uint8_t unit, uint8_t action, uint8_t table, uint16_t address,
                          uint16_t initial = 0);

// Device parameters for a link on loopback or a COM port (8N1).
DeviceParams TcpParams(uint16_t port, uint32_t pollPeriod);
DeviceParams SerialParams(uint16_t comNumber, uint32_t baud, uint32_t pollPeriod);
} // namespace modbus_test
