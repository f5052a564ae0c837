// How soon a click starts sounding: from the sound output's Play until the library's mixer has
// taken the first samples of the source (its sample offset moves), with OpenAL Soft's null output.
//   running: another sound plays meanwhile, so the device's mixer is running when Play comes;
//   paused:  nothing played before, so the idle output has paused the device and Play resumes it.
// The reference in the same run is the mixer's own period (the device's refresh): a click on a
// paused device should start sounding within it, as one on a running device does. A touch adds
// at most one tick (5 ms) before Play.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "sound/OpenALLoader.h"
#include "sound/OpenALOutput.h"
#include "sound/SoundFile.h"

namespace
{
constexpr int kSamples = 30;
constexpr uint32_t kRate = 44100;

// A 16-bit mono WAVE file of a 1 kHz tone.
std::vector<uint8_t> ToneWave(uint32_t frames)
{
    std::vector<uint8_t> file;
    auto u32 = [&file](uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&file](uint16_t v)
    {
        file.push_back(static_cast<uint8_t>(v));
        file.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&file](const char* text)
    {
        for (int i = 0; i < 4; i++)
            file.push_back(static_cast<uint8_t>(text[i]));
    };
    tag("RIFF");
    u32(36 + frames * 2);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; i++)
        u16(static_cast<uint16_t>(static_cast<int16_t>(12000 * std::sin(i * 2 * M_PI * 1000 / kRate))));
    return file;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()))];
}

void ClickToFirstMix(benchmark::State& state, bool paused)
{
    // Read by the library once, when it is first loaded.
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("ALSOFT_CONF", "/dev/null", 1);
    COpenALOutput output;
    if (!output.Open(0, 0, kRate, 16))
    {
        state.SkipWithError("no OpenAL device");
        return;
    }
    // The output's library, already loaded: its source and device queries.
    void* library = dlopen(GetOpenALLibraryName(), RTLD_NOW | RTLD_NOLOAD);
    auto getSourcei = library ? reinterpret_cast<LPALGETSOURCEI>(dlsym(library, "alGetSourcei")) : nullptr;
    auto currentContext =
        library ? reinterpret_cast<LPALCGETCURRENTCONTEXT>(dlsym(library, "alcGetCurrentContext")) : nullptr;
    auto contextsDevice =
        library ? reinterpret_cast<LPALCGETCONTEXTSDEVICE>(dlsym(library, "alcGetContextsDevice")) : nullptr;
    auto getIntegerv =
        library ? reinterpret_cast<LPALCGETINTEGERV>(dlsym(library, "alcGetIntegerv")) : nullptr;
    if (!getSourcei || !currentContext || !contextsDevice || !getIntegerv)
    {
        state.SkipWithError("the library's queries are missing");
        return;
    }
    ALCint refresh = 0;
    getIntegerv(contextsDevice(currentContext()), ALC_REFRESH, 1, &refresh);

    const std::vector<uint8_t> clickFile = ToneWave(kRate / 20);
    const std::vector<uint8_t> keeperFile = ToneWave(kRate);
    CSoundFile click;
    CSoundFile keeper;
    if (!click.LoadFromMemory(static_cast<uint32_t>(clickFile.size()), clickFile.data()) ||
        !keeper.LoadFromMemory(static_cast<uint32_t>(keeperFile.size()), keeperFile.data()))
    {
        state.SkipWithError("the test sounds did not load");
        return;
    }
    if (!paused)
        output.Play(&keeper, 0, 1, 1); // silent and looping: the mixer keeps running

    using Clock = std::chrono::steady_clock;
    std::vector<double> samples;
    for (auto _ : state)
    {
        const Clock::time_point waitStart = Clock::now();
        while (paused && !output.IsDevicePaused() && Clock::now() - waitStart < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (paused && !output.IsDevicePaused())
        {
            state.SkipWithError("the idle output did not pause its device");
            return;
        }
        const Clock::time_point start = Clock::now();
        const SoundHandle handle = output.Play(&click, 100, 0, 1);
        const ALuint source = output.GetSlot(handle >> 16).source;
        ALint offset = 0;
        ALint sourceState = 0;
        while (Clock::now() - start < std::chrono::seconds(2))
        {
            getSourcei(source, AL_SAMPLE_OFFSET, &offset);
            getSourcei(source, AL_SOURCE_STATE, &sourceState);
            if (offset > 0 || sourceState == AL_STOPPED)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
        output.StopSound(&click);
    }
    output.StopPlayback();
    state.counters["median_ms"] = Percentile(samples, 0.5);
    state.counters["p90_ms"] = Percentile(samples, 0.9);
    state.counters["max_ms"] = Percentile(samples, 1.0);
    state.counters["mixer_period_ms"] = refresh > 0 ? 1000.0 / refresh : 0;
}
} // namespace

BENCHMARK_CAPTURE(ClickToFirstMix, running, false)
    ->UseManualTime()
    ->Iterations(kSamples)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClickToFirstMix, paused, true)
    ->UseManualTime()
    ->Iterations(kSamples)
    ->Unit(benchmark::kMillisecond);
