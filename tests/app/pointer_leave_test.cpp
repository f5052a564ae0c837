// A drag that leaves the main window, on a real X server: the window's events as SDL delivers them
// become the mouse queue's entries. Once the pointer has left, no move reaches the interface and
// the leave releases what was held, so a dragged item keeps the last point inside the window.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/ClientApp.h"
#include "app/ClientDlg.h"
#include "common/MouseQueue.h"
#include "platform/Clock.h"
#include "support/XvfbServer.h"

namespace
{
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Where the pointer comes back to, without a button, after each drag: its move marks the end.
constexpr int kMarkX = 123;
constexpr int kMarkY = 45;

struct Point
{
    int x;
    int y;
};

struct LeaveCase
{
    const char* name;
    std::vector<Point> path; // pressed at the first point, released at the last
    const char* queued;      // the queue from the press to the first release, "kind x y" joined
};

void PrintTo(const LeaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class PointerLeave : public ::testing::TestWithParam<LeaveCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_x.Start(1280, 1024)) << m_x.Error();
        setenv("DISPLAY", m_x.Display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        CClientApp::SetSdlHints();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        m_sdl = true;
    }

    void TearDown() override
    {
        if (m_sdl)
            SDL_Quit();
    }

    // Runs the window's side (as the event loop does) until `done` holds or the time is up.
    template <class Condition> bool PumpUntil(CClientDlg& dialog, Condition done, uint32_t ms = 10000)
    {
        uint32_t start = platform::ClockMs();
        while (!done())
        {
            if (platform::ElapsedMs(platform::ClockMs(), start) >= ms)
                return false;
            // Polled, not waited for: while SDL waits it wakes itself with a message sent to the
            // window over a second connection, and one still in flight when the test ends reaches the
            // X server after the window is gone, which SDL's X error handler turns into an exit.
            SDL_Event event;
            if (SDL_PollEvent(&event))
                dialog.HandleEvent(event);
            else
                SDL_Delay(5);
        }
        return true;
    }

    XvfbServer m_x;
    bool m_sdl = false;
};

// The queue's entries as "kind x y", joined; the queue is left empty.
std::vector<std::string> Drain(CMouseQueue* queue)
{
    std::vector<std::string> out;
    while (queue->GetCount() > 0)
    {
        CMouseData* data = static_cast<CMouseData*>(queue->Peek());
        out.push_back(std::to_string(data->m_kind) + " " + std::to_string(data->m_x) + " " +
                      std::to_string(data->m_y));
        delete data;
        queue->Pop();
    }
    return out;
}

TEST_P(PointerLeave, TheLastPointInsideIsTheLastMove)
{
    const LeaveCase& c = GetParam();
    CClientDlg dialog(nullptr, nullptr);
    ASSERT_TRUE(dialog.CreateMainWindow());
    SDL_Window* window = dialog.GetWindow();
    SDL_SetWindowSize(window, kWidth, kHeight);
    SDL_SetWindowPosition(window, 100, 100);
    SDL_ShowWindow(window);
    // The window is up once the pointer put into it is seen there.
    std::string mark =
        "xdotool mousemove " + std::to_string(100 + kMarkX) + " " + std::to_string(100 + kMarkY);
    std::string markSeen = "0 " + std::to_string(kMarkX) + " " + std::to_string(kMarkY);
    std::vector<std::string> seen;
    auto sawMark = [&]
    {
        std::vector<std::string> more = Drain(dialog.GetMouseQueue());
        seen.insert(seen.end(), more.begin(), more.end());
        return !seen.empty() && seen.back() == markSeen;
    };
    for (int tries = 0; tries < 50 && !sawMark(); ++tries)
    {
        RunWithDisplay(m_x.Display(), "xdotool mousemove 0 0 " + mark.substr(8));
        PumpUntil(dialog, sawMark, 200);
    }
    ASSERT_FALSE(seen.empty() || seen.back() != markSeen) << "the window never saw the pointer";
    seen.clear();

    // The drag, in screen coordinates, from a thread of its own while this one runs the window.
    std::string command = "xdotool";
    for (size_t i = 0; i < c.path.size(); ++i)
    {
        command += " mousemove " + std::to_string(100 + c.path[i].x) + " " +
                   std::to_string(100 + c.path[i].y) + " sleep 0.1";
        if (i == 0)
            command += " mousedown 1 sleep 0.1";
    }
    command += " mouseup 1 sleep 0.1" + mark.substr(7) + " 2>/dev/null";
    std::atomic<bool> dragged{false};
    std::thread drag(
        [&]
        {
            RunWithDisplay(m_x.Display(), command);
            dragged = true;
        });
    bool marked = PumpUntil(dialog, [&] { return dragged && sawMark(); });
    drag.join();
    ASSERT_TRUE(marked) << "the pointer's return was not seen";

    // From the press to the first release: what a dragged item is given.
    std::string held;
    bool pressed = false;
    for (const std::string& entry : seen)
    {
        pressed = pressed || entry[0] == '2';
        if (!pressed)
            continue;
        held += (held.empty() ? "" : ", ") + entry;
        if (entry[0] == '1')
            break;
    }
    EXPECT_EQ(held, c.queued);
    dialog.Shutdown();
}

// A drag pressed at 25 % of the window's width and moved to 50 %, then out.
INSTANTIATE_TEST_SUITE_P(
    Drags, PointerLeave,
    ::testing::Values(
        LeaveCase{"JumpOutToTheRight", {{200, 300}, {400, 300}, {1000, 300}}, "2 200 300, 0 400 300, 1 0 0"},
        LeaveCase{"WalkOutToTheRight",
                  {{200, 300}, {400, 300}, {700, 300}, {900, 300}},
                  "2 200 300, 0 400 300, 0 700 300, 1 0 0"},
        LeaveCase{
            "JumpOutThroughTheBottom", {{200, 300}, {400, 300}, {700, 700}}, "2 200 300, 0 400 300, 1 0 0"},
        LeaveCase{"JumpOutToTheLeft", {{200, 300}, {400, 300}, {-90, 300}}, "2 200 300, 0 400 300, 1 0 0"}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });
} // namespace
