#include "interface/SoundStarter.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "sound/OpenALOutput.h"

namespace
{
std::atomic<int32_t> g_runningStarts{0};

CSoundStarter::StartFunction& ReplacedStart()
{
    static CSoundStarter::StartFunction start;
    return start;
}
} // namespace

void CSoundStarter::SetStartFunction(StartFunction start)
{
    ReplacedStart() = std::move(start);
}

CAbstractSoundOutput* CSoundStarter::StartOpenAL()
{
    // Without OpenAL the output stays silent and the interface runs on.
    auto* output = new COpenALOutput();
    output->Open(0, 0, 44100, 16);
    return output;
}

int32_t CSoundStarter::RunningStarts()
{
    return g_runningStarts.load();
}

CSoundStarter::CSoundStarter(StartFunction start) : m_handover(std::make_shared<Handover>())
{
    if (!start)
        start = ReplacedStart() ? ReplacedStart() : StartFunction(&StartOpenAL);
    ++g_runningStarts;
    try
    {
        // Detached: the thread holds its own share of the handover and never reaches this object,
        // so the starter can go while the sound library still takes its time.
        std::thread(&CSoundStarter::Run, start, m_handover).detach();
    }
    catch (const std::system_error&)
    {
        Run(start, m_handover);
    }
}

void CSoundStarter::Run(const StartFunction& start, const std::shared_ptr<Handover>& handover)
{
    CAbstractSoundOutput* output = start();
    {
        std::lock_guard<std::mutex> guard(handover->lock);
        if (!handover->abandoned)
        {
            handover->output = output;
            handover->done = true;
            handover->ended.notify_all();
            output = nullptr;
        }
    }
    // Nobody is left to take it when the owner has gone.
    delete output;
    --g_runningStarts;
}

CSoundStarter::~CSoundStarter()
{
    CAbstractSoundOutput* output = nullptr;
    {
        std::unique_lock<std::mutex> guard(m_handover->lock);
        m_handover->ended.wait_for(guard, std::chrono::milliseconds(kAbandonAfterMs),
                                   [this] { return m_handover->done; });
        if (m_handover->done)
            output = m_handover->output;
        else
            m_handover->abandoned = true;
        m_handover->output = nullptr;
    }
    delete output;
}

CAbstractSoundOutput* CSoundStarter::GetOutput()
{
    CAbstractSoundOutput* output = m_output.load();
    if (output)
        return output;
    std::lock_guard<std::mutex> guard(m_handover->lock);
    if (m_handover->done)
        m_output = m_handover->output;
    return m_handover->output;
}
