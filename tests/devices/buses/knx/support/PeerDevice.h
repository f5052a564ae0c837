#pragma once
// A driver on its real transport, ticked by the test as the tick thread would tick it, with what
// it posts drained by the real drain into a recording sink.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedLink.h"
#include "devices/support/RecordingSink.h"

namespace knx_test
{
template <class Driver> class CPeerDevice : public Driver
{
public:
    CPeerDevice() { this->SetDialogSystem(&sink); }
    ~CPeerDevice() override
    {
        this->DeleteTransport();
        // What is left reaches the sink while it still exists; the base then finds no interface.
        this->DispatchEvents();
        this->SetDialogSystem(nullptr);
    }

    // Updates every 5 ms until the condition holds; false when `ms` pass first.
    template <class Condition> bool TickUntil(Condition condition, int ms)
    {
        for (int waited = 0; waited <= ms; waited += 5)
        {
            this->Update();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void TickFor(int ms)
    {
        TickUntil([] { return false; }, ms);
    }
    // The last value the items of the channel received equals `value`.
    bool Posted(uint32_t channel, float value) const
    {
        const std::string prefix = "SetItemValue(" + std::to_string(channel) + ", ";
        const std::vector<std::string> calls = sink.Calls("SetItemValue");
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        {
            if (it->compare(0, prefix.size(), prefix) == 0)
                return std::stof(it->substr(prefix.size())) == value;
        }
        return false;
    }

    device_test::CRecordingSink sink;
};
} // namespace knx_test
