#pragma once
// The barrier of the driver tests' checks that nothing (more) was sent: after the steps under
// test, the device sends a marker of the test's own on its link, and the peer's bytes are read
// once the marker is in. A link keeps its bytes in order, so whatever those steps sent has
// arrived by then. (A fixed wait instead would pass unchecked whenever the machine is slow.)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace device_test
{
// Bytes that no driver under test sends, nor any of its peers answers.
inline const std::vector<uint8_t>& Marker()
{
    static const std::vector<uint8_t> marker = {0xEE, 0x7E, 0xEE, 0x7E};
    return marker;
}

// `bytes` without the markers in them: what the driver sent.
inline std::vector<uint8_t> Unmarked(const std::vector<uint8_t>& bytes)
{
    const std::vector<uint8_t>& marker = Marker();
    std::vector<uint8_t> out;
    auto at = bytes.begin();
    for (;;)
    {
        const auto found = std::search(at, bytes.end(), marker.begin(), marker.end());
        out.insert(out.end(), at, found);
        if (found == bytes.end())
            return out;
        at = found + static_cast<long>(marker.size());
    }
}

// How many markers `bytes` hold.
inline size_t Markers(const std::vector<uint8_t>& bytes)
{
    const std::vector<uint8_t>& marker = Marker();
    size_t count = 0;
    for (auto at = bytes.begin();; at += static_cast<long>(marker.size()), ++count)
    {
        at = std::search(at, bytes.end(), marker.begin(), marker.end());
        if (at == bytes.end())
            return count;
    }
}

// Sends the marker through `device`'s link and waits until `peer` holds it; `sent` is then what
// the driver sent before it (from byte `from` of the peer's record on, earlier markers left out).
// False when the link refused the marker or it did not arrive within `ms`, a limit that only
// ends a test that would otherwise hang.
template <class Device, class Peer>
bool SentBeforeMarker(Device& device, const Peer& peer, std::vector<uint8_t>& sent, size_t from = 0,
                      uint32_t ms = 10000)
{
    const size_t before = Markers(peer.Bytes());
    const std::vector<uint8_t>& marker = Marker();
    if (!device.SendToTransport(marker.data(), static_cast<uint32_t>(marker.size())))
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::vector<uint8_t> bytes = peer.Bytes();
    while (Markers(bytes) <= before)
    {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        bytes = peer.Bytes();
    }
    // Up to the end of the new marker: what follows it came after the barrier.
    auto end = bytes.begin();
    for (size_t n = 0; n <= before; ++n)
        end = std::search(end, bytes.end(), marker.begin(), marker.end()) + static_cast<long>(marker.size());
    const auto start = bytes.begin() + static_cast<long>(std::min(from, bytes.size()));
    sent = start < end ? Unmarked(std::vector<uint8_t>(start, end)) : std::vector<uint8_t>();
    return true;
}
} // namespace device_test
