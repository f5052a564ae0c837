#pragma once
// Blobs of custom channels and devices whose drained events are recorded (tests of the custom
// byte-string devices).
#include <cstdint>
#include <string>
#include <vector>

#include "devices/base/DeviceEvent.h"
#include "devices/support/CountedReceive.h"
#include "devices/support/RecordingSink.h"

namespace custom_test
{
// A channel blob: kind, event channel, event value, repeat count, the byte string, and (when
// `timed`) the hold period and the sequence delay.
inline std::vector<uint8_t> Blob(uint8_t kind, uint32_t eventChannel, uint32_t eventValue, uint8_t repeat,
                                 const std::vector<uint8_t>& bytes, bool timed = false,
                                 uint32_t holdPeriod = 0, uint32_t sequenceDelay = 0)
{
    std::vector<uint8_t> blob;
    auto u32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            blob.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    blob.push_back(kind);
    u32(eventChannel);
    u32(eventValue);
    blob.push_back(repeat);
    u32(static_cast<uint32_t>(bytes.size()));
    blob.insert(blob.end(), bytes.begin(), bytes.end());
    if (timed)
    {
        u32(holdPeriod);
        u32(sequenceDelay);
    }
    return blob;
}

// A device of one link whose ring the real drain hands to a recording sink: the calls the
// interface receives, as device_test::CRecordingSink writes them. It counts the bytes it has read.
template <class Link> class CRecording : public device_test::CCountedReceive<Link>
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

    // The calls drained so far (DispatchEvents drains).
    std::vector<std::string> Posted() const { return sink.Calls(); }

    device_test::CRecordingSink sink;
};
} // namespace custom_test
