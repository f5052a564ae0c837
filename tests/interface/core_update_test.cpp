// One tick of the running interface: timers of every page and popup, the update of the current
// page only, all under the back end's lock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <thread>

#include "interface/DialogItem.h"
#include "interface/DialogPage.h"
#include "screen/GDIDialogSystem.h"
#include "support/ButtonTestSupport.h"

namespace
{
class CountingItem : public CDialogItem
{
public:
    explicit CountingItem(CDialogItem* parent) : CDialogItem(0, parent) {}

    void OnTimer(uint32_t elapsedMs) override
    {
        ++timers;
        lastElapsed = elapsedMs;
        lockedDuringTimer = LockHeldElsewhere();
    }
    void Update(uint32_t elapsedMs) override
    {
        (void)elapsedMs;
        ++updates;
    }

    // True when another thread cannot take the back end's lock now.
    static bool LockHeldElsewhere()
    {
        bool taken = false;
        std::thread probe(
            [&]
            {
                CNerulanCriticalSection* lock = g_pDialogSystem->GetLock();
                taken = lock->TryEnter();
                if (taken)
                    lock->Leave();
            });
        probe.join();
        return !taken;
    }

    int timers = 0;
    int updates = 0;
    uint32_t lastElapsed = 0;
    bool lockedDuringTimer = false;
};

class TickableSystem : public CGDIDialogSystem
{
public:
    TickableSystem() : CGDIDialogSystem(0) {}
    void SetHistoryIndex(int32_t index) { m_historyIndex = index; }
};

TEST(CoreUpdate, TimersRunEverywhereAndUpdateOnlyOnTheCurrentPage)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    TickableSystem system;
    CountingItem* pages[2] = {new CountingItem(system.GetRootItem()), new CountingItem(system.GetRootItem())};
    CountingItem* popup = new CountingItem(system.GetRootItem());
    for (CountingItem* page : pages)
        system.GetPages()->Add(static_cast<CDialogItem*>(page));
    system.GetPopups()->Add(static_cast<CDialogItem*>(popup));

    // No current page yet: timers only.
    system.Update(5);
    EXPECT_EQ(1, pages[0]->timers);
    EXPECT_EQ(1, pages[1]->timers);
    EXPECT_EQ(1, popup->timers);
    EXPECT_EQ(0, pages[0]->updates + pages[1]->updates + popup->updates);
    EXPECT_TRUE(popup->lockedDuringTimer);

    // The history holds page 2 at index 0.
    system.GetPageHistory().push_back(2);
    system.SetHistoryIndex(0);
    EXPECT_EQ(2, system.GetCurrentPageNumber());
    system.Update(17);
    EXPECT_EQ(17u, pages[0]->lastElapsed);
    EXPECT_EQ(0, pages[0]->updates);
    EXPECT_EQ(1, pages[1]->updates);
    EXPECT_EQ(0, popup->updates);

    // An index beyond the history means no current page.
    system.SetHistoryIndex(3);
    EXPECT_EQ(nullptr, system.GetCurrentPage());
    system.Update(5);
    EXPECT_EQ(1, pages[1]->updates);
}
} // namespace

// Ticks in which no item has timer work skip the items that would do nothing, so whatever starts
// timer work after a long quiet spell must still run from the next tick on, as on a panel that
// has been left alone for hours: a held button sends its holds, a popup's show effect plays, and
// a command sequence started by a press steps on.
TEST(CoreUpdate, TimerWorkStartedAfterQuietTicksRuns)
{
    constexpr uint32_t kAddress = 0x00010005; // device 1, channel 5
    constexpr int32_t kInX = 150;             // inside the test button at (100, 100)
    constexpr int32_t kInY = 120;
    struct Case
    {
        const char* name;
        void (*act)(buttontest::CButtonHarness& h);
        std::string log; // the device's commands afterwards
        bool popupShown; // the popup "Fx" on the page afterwards
    };
    const Case cases[] = {
        {"a held button",
         [](buttontest::CButtonHarness& h)
         {
             h.Press(kInX, kInY);
             h.Run(15);
             h.Release(kInX, kInY);
         },
         "1 press 5, 1 hold 5 5, 1 hold 5 5, 1 hold 5 5, 1 release 5", false},
        {"a popup's fade-in", [](buttontest::CButtonHarness& h) { h.System()->ShowPopup("Fx", nullptr); }, "",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        buttontest::CButtonHarness h;
        ASSERT_TRUE(h.Ready());
        h.AddDevice(1);
        PageRecordWriter::PopupRecord popup;
        popup.name = "Fx";
        popup.width = 100;
        popup.height = 100;
        popup.effects = {{1, 0, 100}}; // fade in over 100 ms
        ASSERT_TRUE(
            h.Load({buttontest::Page("Main", {buttontest::Button(CDialogPopup::ChildButton, 4, {kAddress})})},
                   {popup}));
        h.Run(500);
        c.act(h);
        h.Run(200);
        EXPECT_EQ(h.log.Joined(), c.log);
        auto* page = static_cast<CDialogPage*>(h.System()->GetCurrentPage());
        CDialogPopup* fx = h.System()->GetPopupObject(h.System()->FindPopupByName("Fx"));
        ASSERT_NE(page, nullptr);
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(page->HasPopup(fx->GetNumber()), c.popupShown);
        if (c.popupShown)
        {
            EXPECT_EQ(fx->m_currentOpacity, fx->m_loadedOpacity) << "the fade did not run to its end";
        }
    }
}
