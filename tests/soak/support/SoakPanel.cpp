/*
 * Times each pass of the tick thread. UpdateDevices takes over the base panel's device pass and
 * measures the gap since the previous tick, along with the tick thread's and main thread's
 * scheduler times over that gap. It then times each device's Update through CallDevice. A gap
 * longer than kLongTickMs is stored together with the previous tick's slowest call, device total,
 * probe time and send waits, because the gap measured now ran through those calls. UpdateInterface
 * and FlushInterface add their time into m_interface, which UpdateDevices records with a long gap
 * and then resets.
 */
#include "SoakPanel.h"

#include <algorithm>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/Vector.h"
#include "devices/base/AbstractDevice.h"
#include "devices/base/AbstractTransport.h"

// m_lastPress starts at 0 for every entry, so a device's first press comes once the clock reads at
// least its period.
CSoakPanel::CSoakPanel(const char16_t* path, std::vector<double> pressPeriodMs)
    : CClientDlg(path, nullptr), m_pressPeriod(std::move(pressPeriodMs)), m_lastPress(m_pressPeriod.size(), 0)
{
}

double CSoakPanel::NowMs()
{
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

namespace
{
// If the file can't be opened or parsed, both results are 0. For example, 1500000 ns running gives
// runMs 1.5.
void ReadSchedStat(const std::string& path, double& runMs, double& waitMs)
{
    // "time on the cpu, time waiting on a run queue, time slices", in nanoseconds.
    std::ifstream stat(path);
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    stat >> running >> waiting;
    runMs = static_cast<double>(running) / 1e6;
    waitMs = static_cast<double>(waiting) / 1e6;
}
} // namespace

void CSoakPanel::ThreadTimes(double& runMs, double& waitMs)
{
    ReadSchedStat("/proc/thread-self/schedstat", runMs, waitMs);
}

void CSoakPanel::MainThreadTimes(double& runMs, double& waitMs)
{
    // The main thread's id is the process id.
    ReadSchedStat("/proc/self/task/" + std::to_string(getpid()) + "/schedstat", runMs, waitMs);
}

void CSoakPanel::UpdateDevices()
{
    double now = NowMs();
    double run = 0;
    double wait = 0;
    ThreadTimes(run, wait);
    double mainRun = 0;
    double mainWait = 0;
    MainThreadTimes(mainRun, mainWait);
    // m_previousTick is -1 until the first tick, so that tick records no gap.
    if (m_previousTick >= 0)
    {
        double gap = now - m_previousTick;
        m_longestGap = std::max(m_longestGap, gap);
        // The wait and run figures are differences from the previous tick's readings, so they
        // cover exactly this gap.
        if (gap > kLongTickMs)
            m_longTicks.push_back({now, gap, m_previousCall, m_previousCallDevice, m_previousDevices,
                                   m_interface, wait - m_previousWait, run - m_previousRun,
                                   mainWait - m_previousMainWait, m_previousProbe, m_previousSendWaits});
        else
            m_longestShortGap = std::max(m_longestShortGap, gap);
    }
    m_previousTick = now;
    m_previousWait = wait;
    m_previousRun = run;
    m_previousMainWait = mainWait;
    // The interface time just recorded belongs to the gap that ended now, so the count restarts
    // here.
    m_interface = 0;
    ++m_ticks;

    CVector* list = GetDeviceList();
    if (!list)
        return;
    int32_t count = list->GetCount();
    // Resizing happens only when the device count changes. New slots start at zero, and existing
    // figures are kept.
    if (m_devices.size() != static_cast<size_t>(count))
    {
        m_devices.resize(static_cast<size_t>(count));
        m_wasUp.resize(static_cast<size_t>(count), 0);
        m_wasOnline.resize(static_cast<size_t>(count), 0);
    }
    m_slowestCall = 0;
    m_slowestDevice = -1;
    m_sendWaits.clear();
    // The probe total starts with the time spent reading /proc since now was taken.
    m_probe = NowMs() - now;
    // What the panel's own UpdateDevices does (each device's Update, in table order), one device
    // at a time under the clock.
    for (int32_t i = 0; i < count; ++i)
        CallDevice(i);
    // These become the figures for the next tick's gap, which runs through the calls just made.
    m_previousCall = m_slowestCall;
    m_previousCallDevice = m_slowestDevice;
    m_previousSendWaits.swap(m_sendWaits);
    m_previousDevices = NowMs() - now;
    m_previousProbe = m_probe;
}

void CSoakPanel::UpdateInterface(uint32_t elapsedMs)
{
    double start = NowMs();
    CClientDlg::UpdateInterface(elapsedMs);
    m_interface += NowMs() - start;
}

void CSoakPanel::FlushInterface()
{
    double start = NowMs();
    CClientDlg::FlushInterface();
    m_interface += NowMs() - start;
}

void CSoakPanel::CallDevice(int32_t index)
{
    CAbstractDevice* device = GetDeviceList()->Get<CAbstractDevice>(index);
    if (!device)
        return;
    const size_t slot = static_cast<size_t>(index);
    DeviceFigures& figures = m_devices[slot];
    double start = NowMs();
    device->Update();
    // Presses come from the tick thread, as an item's would.
    if (slot < m_pressPeriod.size() && m_pressPeriod[slot] > 0 &&
        start - m_lastPress[slot] >= m_pressPeriod[slot])
    {
        m_lastPress[slot] = start;
        device->Press(1, nullptr);
        device->Release(1, nullptr);
        ++figures.presses;
    }
    // The measured time includes any press and release made during the call.
    double took = NowMs() - start;
    figures.longestCallMs = std::max(figures.longestCallMs, took);

    double probeStart = NowMs();
    CAbstractTransport* transport = device->GetTransport();
    uint8_t up = transport && transport->IsConnected() ? 1 : 0;
    // The send rule fired when the call lasted the rule's whole second and left down the link that
    // was up at the last look: nothing else in a device call waits that long.
    bool fired = took >= kSendRuleMs && m_wasUp[slot] && !up;
    if (fired)
        figures.firings.push_back(took);
    if (took >= kSendWaitMs)
        m_sendWaits.push_back({index, took, fired});
    if (took > m_slowestCall)
    {
        m_slowestCall = took;
        m_slowestDevice = index;
    }
    // Only rising edges are counted. For example, up readings of 0, 1, 1, 0, 1 give two link-ups.
    if (up && !m_wasUp[slot])
        ++figures.linkUps;
    m_wasUp[slot] = up;
    uint8_t online = device->GetState() == CAbstractDevice::StateOnline ? 1 : 0;
    if (online && !m_wasOnline[slot])
        ++figures.onlines;
    m_wasOnline[slot] = online;
    m_probe += NowMs() - probeStart;
}
