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
} // namespace helvar_test
