#pragma once
// A stand-in for the sound library's start that does not return until the test lets it: what an
// audio server does that accepts a connection and never answers. The output it then makes is a
// real (silent) OpenAL output that tells the gate when it is deleted.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "interface/SoundStarter.h"
#include "sound/OpenALOutput.h"

namespace sound_start_test
{
struct Gate
{
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;                   // the start has begun
    bool released = false;                  // the test let it go
    CAbstractSoundOutput* output = nullptr; // what it made
    bool outputDeleted = false;

    void Release() { Set(&Gate::released); }
    void Set(bool Gate::*flag)
    {
        std::lock_guard<std::mutex> guard(lock);
        this->*flag = true;
        changed.notify_all();
    }
    // Waits until the flag is set or the time is up; the flag.
    bool WaitFor(bool Gate::*flag, uint32_t ms)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return this->*flag; });
    }
    CAbstractSoundOutput* Output()
    {
        std::lock_guard<std::mutex> guard(lock);
        return output;
    }
};

class CWatchedOutput : public COpenALOutput
{
public:
    explicit CWatchedOutput(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) {}
    ~CWatchedOutput() override { m_gate->Set(&Gate::outputDeleted); }
    CWatchedOutput(const CWatchedOutput&) = delete;
    CWatchedOutput& operator=(const CWatchedOutput&) = delete;

private:
    std::shared_ptr<Gate> m_gate;
};

// The start: waits for the gate, then makes and opens the watched output.
inline CSoundStarter::StartFunction HeldStart(const std::shared_ptr<Gate>& gate)
{
    return [gate]() -> CAbstractSoundOutput*
    {
        {
            std::unique_lock<std::mutex> guard(gate->lock);
            gate->entered = true;
            gate->changed.notify_all();
            gate->changed.wait(guard, [&] { return gate->released; });
        }
        auto* output = new CWatchedOutput(gate);
        output->Open(0, 0, 44100, 16);
        std::lock_guard<std::mutex> guard(gate->lock);
        gate->output = output;
        return output;
    };
}
} // namespace sound_start_test
