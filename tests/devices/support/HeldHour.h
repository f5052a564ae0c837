#pragma once
// Long stretches of device time for the tests of bounded queues: the driver's clock is held and
// stepped, one Update a step, so an hour passes in a moment and every period and time-out in it
// fires exactly as it would.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace device_test
{
// Steps the held clock of `device` from `from` to `to` in steps of `step` ms.
template <class Device> void PassHeld(Device& device, uint32_t from, uint32_t to, uint32_t step)
{
    for (uint32_t t = from; t <= to; t += step)
    {
        device.SetDeviceTime(t);
        device.Update();
    }
}

// Whether the bytes the peer has (re-read until `waitMs` of real time passed) hold `frame`. The
// caller stops the device's clock first: what had not left by then never leaves, so the wait is
// only for bytes already on their way.
template <class Peer>
bool PeerReceives(const Peer& peer, const std::vector<uint8_t>& frame, uint32_t waitMs = 3000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;)
    {
        const std::vector<uint8_t> bytes = peer.Bytes();
        if (std::search(bytes.begin(), bytes.end(), frame.begin(), frame.end()) != bytes.end())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
} // namespace device_test
