#pragma once
// A driver under test whose events are drained by the real drain into a recording sink (the
// calls the interface receives, as device_test::CRecordingSink writes them), with a clock the
// test may hold still, plus a tick loop.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "devices/support/ByteText.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/HeldClock.h"
#include "devices/support/RecordingSink.h"

namespace driver_test
{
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

    // Holds Now() at t (device time) until the next call; ReleaseTime lets it run again.
    void HoldTime(uint32_t t) { this->SetDeviceTime(t); }
    void ReleaseTime() { this->ReleaseClock(); }

    // Drains the ring, then the calls the interface has received so far.
    std::vector<std::string> Events()
    {
        this->DispatchEvents();
        return sink.Calls();
    }
    void ClearEvents()
    {
        this->DispatchEvents();
        sink.Clear();
    }

    device_test::CRecordingSink sink;
};

using device_test::Hex;
using device_test::Tick;

// Waits (ticking the device) until the peer has received `expect` (anywhere in what it holds),
// then sends `answer`. A serial transport empties its input once its write has drained (a bus
// echoes what is sent), so the answer leaves a little later, as a real device's would.
template <class Device, class Peer>
bool Converse(Device& device, Peer& peer, const std::vector<uint8_t>& expect,
              const std::vector<uint8_t>& answer)
{
    auto holds = [&]
    {
        const std::vector<uint8_t> bytes = peer.Bytes();
        return std::search(bytes.begin(), bytes.end(), expect.begin(), expect.end()) != bytes.end();
    };
    if (!Tick(device, holds))
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return peer.Send(answer);
}

// Makes a folder the current directory for the life of the object (the serial transport finds
// COMn there).
class CCurrentFolder
{
public:
    explicit CCurrentFolder(const std::string& folder)
    {
        char home[4096];
        if (getcwd(home, sizeof home))
            m_home = home;
        m_ok = chdir(folder.c_str()) == 0;
    }
    ~CCurrentFolder()
    {
        if (!m_home.empty() && chdir(m_home.c_str()) != 0)
            m_ok = false;
    }
    bool Ok() const { return m_ok; }

private:
    std::string m_home;
    bool m_ok = false;
};

} // namespace driver_test
