#pragma once
#include <atomic>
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
    // Deletes the output when it was handed over; a start still under way is left to finish on
    // its own and delete what it made, without touching this object (or its owner) again.
    ~CSoundStarter();
    CSoundStarter(const CSoundStarter&) = delete;
    CSoundStarter& operator=(const CSoundStarter&) = delete;

    // The open output, null while the start is under way. Never waits.
    CAbstractSoundOutput* GetOutput();

    // The start of every starter made without one: an OpenAL output opened at 44,100 Hz and 16
    // bits. Another function replaces it (a test's stand-in); null restores it.
    static void SetStartFunction(StartFunction start);
    static CAbstractSoundOutput* StartOpenAL();

private:
    // What the starting thread and the starter share; it outlives whichever of them ends last.
    struct Handover
    {
        std::mutex lock;
        CAbstractSoundOutput* output = nullptr;
        bool done = false;
        bool abandoned = false;
    };

    static void Run(const StartFunction& start, const std::shared_ptr<Handover>& handover);

    std::shared_ptr<Handover> m_handover;
    // The output once taken from the handover, so that later calls need no lock.
    std::atomic<CAbstractSoundOutput*> m_output{nullptr};
};
