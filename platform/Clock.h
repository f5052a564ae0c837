#pragma once
#include <cstdint>

// The process clock: milliseconds since the program started, on a monotonic clock. It is
// 32 bits wide and wraps after about 49.7 days, so compare times only through the helpers below.
namespace platform
{
uint32_t ClockMs();

// How far a stamp may lie ahead of a `now` and still be read as "no time has passed". A stamp
// written by another thread (a link's receive time, a heartbeat) may be newer than a `now` that
// was read before waiting for that thread's lock: an unsigned difference would then read as
// about 49.7 days and fire every time-out at once. A minute covers any such wait; a stamp
// genuinely that close to a whole wrap old cannot be told from a slightly new one anyway, while
// every age up to the clock's range less a minute (also beyond half the range, which a signed
// difference would get wrong) reads as it is.
constexpr uint32_t kStampLeadMs = 60000;

// Milliseconds from `since` to `now`, correct across one wrap of the clock; 0 when `since` is
// up to kStampLeadMs newer than `now`.
inline uint32_t ElapsedMs(uint32_t now, uint32_t since)
{
    const uint32_t elapsed = now - since;
    return elapsed > UINT32_MAX - kStampLeadMs ? 0 : elapsed;
}

// True once at least `period` milliseconds have passed since `start`.
inline bool PeriodReached(uint32_t now, uint32_t start, uint32_t period)
{
    return ElapsedMs(now, start) >= period;
}

void SleepMs(uint32_t ms);
void YieldThread();
} // namespace platform
