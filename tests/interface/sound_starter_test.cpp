// The sound output's start on a thread of its own: handed over once open, never waited for, and
// left to clean up after itself when its owner goes first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "interface/support/HeldSoundStart.h"
#include "platform/Clock.h"
#include "screen/GDIDialogSystem.h"
#include "sound/SoundFile.h"

namespace
{
using sound_start_test::Gate;

constexpr uint32_t kPromptMs = 2000;

// Polls the starter until it hands over an output or the time is up.
CAbstractSoundOutput* WaitForOutput(CSoundStarter& starter, uint32_t ms = 10000)
{
    uint32_t start = platform::ClockMs();
    CAbstractSoundOutput* output = starter.GetOutput();
    while (!output && platform::ElapsedMs(platform::ClockMs(), start) < ms)
    {
        platform::SleepMs(1);
        output = starter.GetOutput();
    }
    return output;
}

class SoundStarter : public ::testing::Test
{
protected:
    void SetUp() override { setenv("ALSOFT_DRIVERS", "null", 1); }
    void TearDown() override
    {
        CSoundStarter::SetStartFunction(nullptr);
        m_gate->Release();
        if (m_gate->WaitFor(&Gate::entered, 0))
        {
            EXPECT_TRUE(m_gate->WaitFor(&Gate::outputDeleted, 10000)) << "the output was left behind";
        }
    }

    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};

TEST_F(SoundStarter, HandsTheOutputOverOnceItIsOpenAndDeletesIt)
{
    auto starter = std::make_unique<CSoundStarter>(sound_start_test::HeldStart(m_gate));
    ASSERT_TRUE(m_gate->WaitFor(&Gate::entered, 10000));
    EXPECT_EQ(starter->GetOutput(), nullptr) << "nothing before the start has ended";

    m_gate->Release();
    CAbstractSoundOutput* output = WaitForOutput(*starter);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output, m_gate->Output());
    EXPECT_EQ(starter->GetOutput(), output) << "the same output on every call";
    EXPECT_FALSE(m_gate->WaitFor(&Gate::outputDeleted, 0));
    starter.reset();
    EXPECT_TRUE(m_gate->WaitFor(&Gate::outputDeleted, 0)) << "the owner deletes a handed-over output";
}

TEST_F(SoundStarter, AnOwnerThatGoesFirstWaitsOnlyBrieflyAndIsNotTouchedAgain)
{
    auto starter = std::make_unique<CSoundStarter>(sound_start_test::HeldStart(m_gate));
    ASSERT_TRUE(m_gate->WaitFor(&Gate::entered, 10000));
    uint32_t start = platform::ClockMs();
    starter.reset();
    EXPECT_LT(platform::ElapsedMs(platform::ClockMs(), start), kPromptMs) << "the owner waited for the start";
    EXPECT_FALSE(m_gate->WaitFor(&Gate::outputDeleted, 0));

    // Once the start ends, the starting thread deletes what it made itself.
    m_gate->Release();
    EXPECT_TRUE(m_gate->WaitFor(&Gate::outputDeleted, 10000));
}

TEST_F(SoundStarter, TheDefaultIsTheReplacedStartUntilRestored)
{
    CSoundStarter::SetStartFunction(sound_start_test::HeldStart(m_gate));
    {
        CSoundStarter starter;
        ASSERT_TRUE(m_gate->WaitFor(&Gate::entered, 10000)) << "the replaced start ran";
        m_gate->Release();
        CAbstractSoundOutput* output = WaitForOutput(starter);
        EXPECT_EQ(output, m_gate->Output());
    }
    CSoundStarter::SetStartFunction(nullptr);
    CSoundStarter starter;
    CAbstractSoundOutput* output = WaitForOutput(starter);
    ASSERT_NE(output, nullptr);
    EXPECT_STREQ(output->GetName(), "OpenAL");
    // The replaced start's output is gone, and a new one may be made at its address: what tells
    // them apart is the kind, not the pointer.
    EXPECT_EQ(dynamic_cast<sound_start_test::CWatchedOutput*>(output), nullptr);
}

// A RIFF/WAVE file of 16-bit mono silence, long enough to be still playing when checked.
std::vector<uint8_t> MakeWave(uint32_t frames)
{
    uint32_t dataBytes = frames * 2;
    std::vector<uint8_t> bytes(44 + dataBytes, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
    std::memcpy(&bytes[0], "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(&bytes[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);     // PCM
    put16(22, 1);     // mono
    put32(24, 22050); // rate
    put32(28, 44100); // bytes per second
    put16(32, 2);     // block align
    put16(34, 16);    // bits
    std::memcpy(&bytes[36], "data", 4);
    put32(40, dataBytes);
    return bytes;
}

bool Plays(CAbstractSoundOutput* output, const CSoundFile* sound)
{
    auto* openAL = static_cast<COpenALOutput*>(output);
    for (uint32_t i = 0; i < COpenALOutput::kSlotCount; ++i)
    {
        COpenALOutput::SoundSlot slot = openAL->GetSlot(i);
        if ((slot.flags & COpenALOutput::SlotPlaying) && slot.sound == sound)
            return true;
    }
    return false;
}

TEST_F(SoundStarter, TheInterfaceIsSilentUntilTheLibraryHasStarted)
{
    CSoundStarter::SetStartFunction(sound_start_test::HeldStart(m_gate));
    auto system = std::make_unique<CGDIDialogSystem>(0);
    ASSERT_TRUE(m_gate->WaitFor(&Gate::entered, 10000));
    std::vector<uint8_t> wave = MakeWave(22050 * 5);
    auto* sound = new CSoundFile();
    ASSERT_TRUE(sound->LoadFromMemory(static_cast<uint32_t>(wave.size()), wave.data()));
    sound->SetId(1);
    system->GetSounds()->Add(sound);

    uint32_t start = platform::ClockMs();
    EXPECT_TRUE(system->PlaySound(1)) << "the sound is known";
    EXPECT_LT(platform::ElapsedMs(platform::ClockMs(), start), kPromptMs) << "the play waited";
    EXPECT_EQ(system->GetSoundOutput(), nullptr);

    m_gate->Release();
    uint32_t waited = platform::ClockMs();
    while (!system->GetSoundOutput() && platform::ElapsedMs(platform::ClockMs(), waited) < 10000)
        platform::SleepMs(1);
    ASSERT_EQ(system->GetSoundOutput(), m_gate->Output());
    EXPECT_FALSE(Plays(system->GetSoundOutput(), sound)) << "a sound asked for before is not played late";
    EXPECT_TRUE(system->PlaySound(1));
    EXPECT_TRUE(Plays(system->GetSoundOutput(), sound));
    // The output stops before the sounds it reads go.
    system.reset();
    EXPECT_TRUE(m_gate->WaitFor(&Gate::outputDeleted, 0));
}
} // namespace
