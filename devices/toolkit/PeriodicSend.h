#pragma once
#include <cstdint>

class CSendQueue;

// When a periodic message (a channel with the periodic action, a poll entry) is due: every time
// strictly more than its period has passed since it was last sent; a period of 0 sends it once.
// The first send is due at the first pass (FirstAtOnce) or, for a period other than 0, once more
// than the period has passed since the device's clock base, time 0 (FirstAfterPeriod). Times
// are device milliseconds (CAbstractDevice::Now), compared through platform::ElapsedMs.
//
// A message that waits in a send queue is queued for its owner and never waits there twice: a
// peer that stays silent keeps each message in the queue through its resends, and queued every
// period regardless they would pile up and hold every press behind them. Take therefore finds it
// due only while no message of the owner is queued; it stays due meanwhile and goes as soon as
// the last one has left, its period counted from then.
//
// One member per periodic message; tick thread only:
//
//     CPeriodicSend m_periodic;                               // in the channel
//
//     // the periodic pass, every Update while online:
//     if (c->m_periodic.Take(now, c->GetPeriod(), m_queue, c->GetId()))
//         m_pump.QueueFor(c->GetId(), tag, bytes, n);         // or AddData(..., owner) per frame
//
//     // a family that sends at once (no queue):
//     if (entry.periodic.Due(now, entry.period)) { Send(...); entry.periodic.Sent(Now()); }
//
// The last send survives a lost link: a reconnect does not send again before the period is over.
class CPeriodicSend
{
public:
    enum FirstSend : uint8_t
    {
        FirstAtOnce,
        FirstAfterPeriod,
    };

    explicit CPeriodicSend(FirstSend first = FirstAtOnce) : m_first(first) {}

    bool Due(uint32_t now, uint32_t period) const;
    // The message went (or was queued) at `now`: its next period counts from there.
    void Sent(uint32_t now);
    // True, and the send noted at `now`, when the message is due and no message of `owner` is
    // still queued; the caller then queues the message for that owner.
    bool Take(uint32_t now, uint32_t period, CSendQueue& queue, int64_t owner);

    bool WasSent() const { return m_sent; }

private:
    FirstSend m_first;
    bool m_sent = false;
    // The device's clock base until the first send.
    uint32_t m_last = 0;
};
