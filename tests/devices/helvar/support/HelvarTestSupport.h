#pragma once
// Shared by the HelvarNet and Helvar AV tests: a device whose drained events are recorded, and a ticking
// loop that waits for a condition.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "devices/base/AbstractDevice.h"
#include "devices/base/DeviceEvent.h"
#include "devices/support/ByteText.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/RecordingSink.h"
#include "platform/Clock.h"

namespace helvar_test
{
// The driver with its events drained by the real drain into a recording sink.
template <class Driver> class CRecording : public Driver
{
public:
    CRecording() { this->SetDialogSystem(&sink); }
    ~CRecording() override
    {
        // The transport's thread stops, and what is left reaches the sink, before it goes.
        this->DeleteTransport();
        this->DispatchEvents();
        this->SetDialogSystem(nullptr);
    }
    // The calls the interface received so far.
    std::vector<std::string> Events() const { return sink.Calls(); }

    device_test::CRecordingSink sink;
};

using device_test::Text;
using device_test::TickWithin;

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& blob, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        blob.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A HelvarNet group command (11, 13, 15, 17).
inline Bytes GroupBlob(uint8_t action, uint8_t command, uint32_t group, Bytes middle, uint32_t fade)
{
    Bytes blob = {action};
    Put32(blob, 0);
    blob.push_back(command);
    blob.push_back(0);
    Put32(blob, group);
    blob.insert(blob.end(), middle.begin(), middle.end());
    Put32(blob, fade);
    return blob;
}

// A device command or query at the Helvar bus address 127.2.3.4 (cluster, router, subnet, device;
// carried inside the message, not a network host), or another one.
inline Bytes DeviceBlob(uint8_t action, uint32_t period, uint8_t command, uint8_t bit, Bytes middle,
                        uint32_t fade, Bytes address = {127, 2, 3, 4})
{
    Bytes blob = {action};
    Put32(blob, period);
    blob.push_back(command);
    blob.push_back(bit);
    blob.insert(blob.end(), address.begin(), address.end());
    blob.insert(blob.end(), middle.begin(), middle.end());
    Put32(blob, fade);
    return blob;
}
} // namespace helvar_test
