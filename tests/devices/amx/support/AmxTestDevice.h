#pragma once
// The AMX link with the clocks held by the test, its commands recorded, the bytes it has read
// counted, and its events drained by the real drain into a recording sink whose held item the
// test sets.
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "devices/controllers/amx/AMXDevice.h"
#include "devices/support/CountedReceive.h"
#include "devices/support/HeldClock.h"
#include "devices/support/RecordingSink.h"

namespace amx_test
{
class AmxTestDevice : public device_test::CHeldClock<device_test::CCountedReceive<CAMXDevice>>
{
public:
    AmxTestDevice()
    {
        SetId(3);
        SetDialogSystem(&sink);
        SetLocalTime(2011, 3, 3, 13, 0, 4);
    }
    // The transport's thread stops while this test's members are still whole; what the link's
    // end posts reaches the sink before it goes.
    ~AmxTestDevice() override
    {
        DeleteTransport();
        DispatchEvents();
        SetDialogSystem(nullptr);
    }

    // SetDeviceTime (of CHeldClock) holds Now() at a time of the test's; this reads the running
    // clock all the same.
    uint32_t RealNow() const { return CAMXDevice::Now(); }

    void SetLocalTime(int year, int month, int day, int hour, int minute, int weekday, int second = 0)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_local = std::tm{};
        m_local.tm_year = year - 1900;
        m_local.tm_mon = month - 1;
        m_local.tm_mday = day;
        m_local.tm_hour = hour;
        m_local.tm_min = minute;
        m_local.tm_sec = second;
        m_local.tm_wday = weekday;
    }

    // Records every panel command; with `interpret` set it also runs it as the link does.
    void ExecuteCommand(uint16_t port, char* text) override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_commands.push_back(std::to_string(port) + ":" + text);
        }
        if (interpret)
            CAMXDevice::ExecuteCommand(port, text);
    }
    std::atomic<bool> interpret{false};
    std::vector<std::string> Commands()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_commands;
    }

    // What the interface received from the drain, and the held item it answers with.
    device_test::CRecordingSink sink;
    // The calls received so far, and forgets them.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken = sink.Calls();
        sink.Clear();
        return taken;
    }

protected:
    std::tm LocalTime() const override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_local;
    }

private:
    mutable std::mutex m_lock;
    std::tm m_local{};
    std::vector<std::string> m_commands;
};
} // namespace amx_test
