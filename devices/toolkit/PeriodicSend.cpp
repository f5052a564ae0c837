/*
 * Decides when a periodic message is due. Due only reads the state and Sent records a send time;
 * Take joins the two and first checks that the owner has nothing still waiting in the queue.
 */
#include "devices/toolkit/PeriodicSend.h"

#include "devices/link/SendQueue.h"
#include "platform/Clock.h"

bool CPeriodicSend::Due(uint32_t now, uint32_t period) const
{
    if (period == 0)
        return !m_sent;
    if (!m_sent && m_first == FirstAtOnce)
        return true;
    return platform::ElapsedMs(now, m_last) > period;
}

void CPeriodicSend::Sent(uint32_t now)
{
    m_last = now;
    m_sent = true;
}

bool CPeriodicSend::Take(uint32_t now, uint32_t period, CSendQueue& queue, int64_t owner)
{
    if (!Due(now, period) || queue.ContainsOwner(owner))
        return false;
    Sent(now);
    return true;
}
