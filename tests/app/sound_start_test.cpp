// The sound library's start beside a running panel: a stand-in start that does not return until
// the test lets it stands for an audio server that accepts a connection and never answers. The
// window, the keys that end the run and the start-up error must not wait for it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "interface/AbstractDialogSystem.h"
#include "interface/SoundStarter.h"
#include "interface/support/HeldSoundStart.h"
#include "platform/Clock.h"
#include "support/AppTestSupport.h"
#include "tools/writer/PageRecordWriter.h"

namespace
{
using sound_start_test::Gate;

constexpr uint32_t kPageFill = 0x2080C0FF; // 0xRRGGBBAA
// Far more than a tick or a present takes, far less than the watchdog's wait.
constexpr uint32_t kPromptMs = 2000;
constexpr uint32_t kWatchdogMs = 6000;

// Releases the gate after a while unless it is told to stand down: a panel that waits for the
// sound start then ends late instead of never, and the timing checks fail.
class Watchdog
{
public:
    explicit Watchdog(std::shared_ptr<Gate> gate)
        : m_thread(
              [this, gate]
              {
                  std::unique_lock<std::mutex> guard(m_lock);
                  if (!m_changed.wait_for(guard, std::chrono::milliseconds(kWatchdogMs),
                                          [this] { return m_done; }))
                      gate->Release();
              })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_done = true;
            m_changed.notify_all();
        }
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_thread;
};

// A 320 x 200 interface whose start page is filled with kPageFill, behind a few more pages so
// that loading takes several ticks behind the Loading page.
std::vector<uint8_t> InterfaceFile(uint16_t width = 320, uint16_t height = 200)
{
    CInterfaceFileWriter w;
    CInterfaceFileWriter::Header header;
    header.designWidth = width;
    header.designHeight = height;
    w.PutHeader(header);
    w.PutDeviceTable({});
    const char* const names[] = {"Home", "Lights", "Blinds", "Climate", "Music", "Scenes"};
    w.PutResourceStart(sizeof(names) / sizeof(names[0]), "Home");
    w.PutCount(0); // images
    w.PutCount(0); // icons
    w.PutCount(0); // fonts
    if (w.HasSoundsSection())
        w.PutCount(0);
    w.PutCount(sizeof(names) / sizeof(names[0]));
    for (const char* name : names)
    {
        PageRecordWriter::PageRecord page;
        page.name = name;
        page.state.fillColor = kPageFill;
        PageRecordWriter::PutPage(w, page);
    }
    w.PutCount(0); // popups
    return w.Bytes();
}

// The window's pixel at (x, y) as 0xRRGGBB, as the main thread last showed it.
uint32_t WindowPixel(SDL_Window* window, int x, int y)
{
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || x >= surface->w || y >= surface->h || surface->format->BytesPerPixel != 4)
        return 0xFFFFFFFF;
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    uint32_t value = 0;
    std::memcpy(&value, row + x * 4, 4);
    uint8_t r = 0, g = 0, b = 0;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

class SoundStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sdl.Ok());
        CSoundStarter::SetStartFunction(sound_start_test::HeldStart(m_gate));
    }

    void TearDown() override
    {
        CSoundStarter::SetStartFunction(nullptr);
        // The start that was left behind ends on its own and deletes what it made.
        m_gate->Release();
        if (m_gate->WaitFor(&Gate::entered, 0))
        {
            EXPECT_TRUE(m_gate->WaitFor(&Gate::outputDeleted, 10000)) << "the output was left behind";
        }
    }

    // Runs the main thread's side of the window (as the event loop does) until the condition
    // holds or the time is up; the condition.
    template <class Condition> bool PumpUntil(CClientDlg& dialog, Condition condition, uint32_t ms)
    {
        uint32_t start = platform::ClockMs();
        while (!condition())
        {
            if (platform::ElapsedMs(platform::ClockMs(), start) >= ms)
                return false;
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, 5))
                dialog.HandleEvent(event);
        }
        return true;
    }

    HeadlessSdl m_sdl;
    TempFolder m_folder;
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};

TEST_F(SoundStart, ThePanelRunsShowsAndEndsWhileTheSoundLibraryStarts)
{
    m_folder.Write("Main.qvr", InterfaceFile());
    ScopedWorkingFolder here(m_folder.Path());
    Watchdog watchdog(m_gate);
    CClientDlg dialog(nullptr, nullptr);
    ASSERT_TRUE(dialog.CreateMainWindow());
    ASSERT_TRUE(dialog.OnInitDialog());
    SDL_ShowWindow(dialog.GetWindow());
    ASSERT_TRUE(m_gate->WaitFor(&Gate::entered, 10000)) << "the sound start began";

    // Loading ends and the start page reaches the window while the start is held; the window's
    // presents on the way do not wait either.
    uint32_t start = platform::ClockMs();
    EXPECT_TRUE(PumpUntil(
        dialog, [&] { return dialog.IsLoaded() && WindowPixel(dialog.GetWindow(), 160, 100) == 0x2080C0; },
        kPromptMs))
        << "the start page is shown";
    EXPECT_LT(platform::ElapsedMs(platform::ClockMs(), start), kPromptMs) << "the window waited";

    // Covered and shown again: the whole window is presented at once.
    SDL_Surface* surface = SDL_GetWindowSurface(dialog.GetWindow());
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, 0);
    SDL_Event exposed;
    SDL_zero(exposed);
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.windowID = SDL_GetWindowID(dialog.GetWindow());
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    start = platform::ClockMs();
    EXPECT_TRUE(dialog.HandleEvent(exposed));
    EXPECT_LT(platform::ElapsedMs(platform::ClockMs(), start), kPromptMs) << "the present waited";
    EXPECT_EQ(WindowPixel(dialog.GetWindow(), 160, 100), 0x2080C0u) << "the window is drawn again";

    // Escape ends the run, and the stop order does not wait for the sound library.
    SDL_Event escape;
    SDL_zero(escape);
    escape.type = SDL_KEYDOWN;
    escape.key.windowID = SDL_GetWindowID(dialog.GetWindow());
    escape.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_FALSE(dialog.HandleEvent(escape));
    start = platform::ClockMs();
    dialog.Shutdown();
    EXPECT_LT(platform::ElapsedMs(platform::ClockMs(), start), kPromptMs) << "the stop order waited";
    EXPECT_FALSE(m_gate->WaitFor(&Gate::released, 0)) << "the run ended only when the watchdog let go";
}

TEST_F(SoundStart, AFailedStartIsReportedWithoutWaitingForTheSoundLibrary)
{
    // The back end exists (and starts the sound library) before the design size is refused.
    m_folder.Write("Main.qvr", InterfaceFile(CAbstractDialogSystem::kMaxDesignSide + 1, 200));
    ScopedWorkingFolder here(m_folder.Path());
    Watchdog watchdog(m_gate);
    CClientDlg dialog(nullptr, nullptr);
    ASSERT_TRUE(dialog.CreateMainWindow());
    uint32_t start = platform::ClockMs();
    EXPECT_FALSE(dialog.OnInitDialog());
    EXPECT_LT(platform::ElapsedMs(platform::ClockMs(), start), kPromptMs) << "the error waited";
    EXPECT_EQ(std::u16string(dialog.GetErrorText()), CClientDlg::kDisplayError);
    EXPECT_TRUE(m_gate->WaitFor(&Gate::entered, 10000)) << "the sound start had begun";
    start = platform::ClockMs();
    dialog.Shutdown();
    EXPECT_LT(platform::ElapsedMs(platform::ClockMs(), start), kPromptMs) << "the stop order waited";
    EXPECT_FALSE(m_gate->WaitFor(&Gate::released, 0)) << "the run ended only when the watchdog let go";
}
} // namespace
