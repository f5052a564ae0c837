#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class CAbstractSoundOutput;

// Starts the interface's sound output (loading the sound library, opening its device, starting
// its mixer) on a thread of its own and hands the output over once it is open. Nobody ever waits
// for it: an audio server that accepts a connection and never answers holds its client library
// for about half a minute, and neither the tick thread, the window nor the end of the run may be
// held with it. Until the output is there the interface is silent.
class CSoundStarter
{
public:
    // Makes and opens an output; it may take as long as the sound library likes.
    using StartFunction = std::function<CAbstractSoundOutput*()>;

    // Starts `start` (the one set by SetStartFunction when null is given).
    explicit CSoundStarter(StartFunction start = nullptr);
    // Deletes the output. A start still under way is given kAbandonAfterMs to end (a sound
    // library that answers is done by then); after that it is left to finish on its own and
    // delete what it made, without touching this object (or its owner) again.
    ~CSoundStarter();
    CSoundStarter(const CSoundStarter&) = delete;
    CSoundStarter& operator=(const CSoundStarter&) = delete;

    // The open output, null while the start is under way. Never waits.
    CAbstractSoundOutput* GetOutput();

    // The start of every starter made without one: an OpenAL output opened at 44,100 Hz and 16
    // bits. Another function replaces it (a test's stand-in); null restores it.
    static void SetStartFunction(StartFunction start);
    static CAbstractSoundOutput* StartOpenAL();
    // Starts that have not ended yet, abandoned ones included. A process that ends while one is
    // still inside the sound library must not run the library's own teardown beside it.
    static int32_t RunningStarts();

    static constexpr uint32_t kAbandonAfterMs = 500;

private:
    // What the starting thread and the starter share; it outlives whichever of them ends last.
    struct Handover
    {
        std::mutex lock;
        std::condition_variable ended;
        CAbstractSoundOutput* output = nullptr;
        bool done = false;
        bool abandoned = false;
    };

    static void Run(const StartFunction& start, const std::shared_ptr<Handover>& handover);

    std::shared_ptr<Handover> m_handover;
    // The output once taken from the handover, so that later calls need no lock.
    std::atomic<CAbstractSoundOutput*> m_output{nullptr};
};
