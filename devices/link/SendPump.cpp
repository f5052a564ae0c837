/*
 * Sends one device's queued messages one at a time. Pump reads and changes the state under m_lock,
 * takes a copy of the head and releases the lock. It then offers the copy to the device, and
 * Settle retakes the lock to record the outcome. Accept, AcceptHead, CutShort, Pause and
 * OnLinkLost move the state from other threads. m_epoch counts accepted answers, cut-shorts and
 * link losses, so Settle can tell whether anything moved while the lock was free.
 */
#include "devices/link/SendPump.h"

#include <memory>

#include "devices/base/AbstractDevice.h"
#include "devices/base/AbstractTransport.h"
#include "devices/link/OutStream.h"
#include "devices/link/SendQueue.h"
#include "platform/Clock.h"

CSendPump::CSendPump(CAbstractDevice& device, CSendQueue& queue, const SendPumpRules& rules)
    : m_device(device), m_queue(queue), m_rules(rules)
{
}

bool CSendPump::Queue(int32_t tag, const uint8_t* bytes, uint32_t length)
{
    return m_queue.AddData(tag, bytes, length);
}

bool CSendPump::Queue(int32_t tag, const COutStream& stream)
{
    return Queue(tag, stream.Data(), stream.Length());
}

// Tag 0 skips the duplicate check and is queued every time.
bool CSendPump::QueueOnce(int32_t tag, const uint8_t* bytes, uint32_t length)
{
    if (tag == 0)
        return m_queue.AddData(tag, bytes, length);
    return m_queue.AddDataOnce(tag, bytes, length);
}

bool CSendPump::QueueOnce(int32_t tag, const COutStream& stream)
{
    return QueueOnce(tag, stream.Data(), stream.Length());
}

bool CSendPump::QueueFor(int64_t owner, int32_t tag, const uint8_t* bytes, uint32_t length, uint32_t copies)
{
    return m_queue.AddDataFor(owner, tag, bytes, length, copies);
}

CSendPump::PumpStep CSendPump::Pump()
{
    // The pump owns what PeekData returns and deletes it. The bytes therefore stay valid outside
    // the lock even if the queue is popped or cleared meanwhile.
    std::unique_ptr<CQueueData> copy;
    PumpStep step;
    bool popOnSend = false;
    // These hold what Settle needs to undo a busy send.
    uint32_t epoch = 0;
    uint32_t previousSendTime = 0;
    bool previousHasSent = false;
    {
        CCriticalSectionGuard guard(&m_lock);
        uint32_t now = m_device.Now();
        switch (m_state.load())
        {
        case Waiting:
            // A queue emptied under a waiting head (by the driver) has nothing left to wait for.
            if (m_queue.GetCount() == 0)
            {
                m_state = Ready;
                return step;
            }
            // Strictly more than answerTimeout must pass. With 500, the head still waits at 500 ms
            // and times out at 501.
            if (platform::ElapsedMs(now, m_sendTime) <= m_rules.answerTimeout)
                return step;
            step.tag = m_queue.PeekTag();
            // With resends 3, the count goes 0 to 3 over three Resend steps, and the fourth
            // time-out drops the head, so it is sent at most four times.
            if (m_rules.resends == SendPumpRules::kResendForever || m_resendCount < m_rules.resends)
            {
                ++m_resendCount;
                step.kind = PumpStep::Resend;
            }
            else
            {
                m_queue.Pop();
                m_resendCount = 0;
                step.kind = PumpStep::Dropped;
            }
            // Either way the step itself sends nothing; the head or its successor goes at the next
            // Pump.
            m_state = Ready;
            return step;
        case Pausing:
            // The end of the pause only makes the state Ready; sending waits for the next call.
            if (platform::ElapsedMs(now, m_answerTime) > m_rules.pauseAfterAnswer)
                m_state = Ready;
            return step;
        default:
            break;
        }
        // With minGap 26 and the last send at 1000, now 1025 gives 25, so nothing happens; at 1026
        // the head goes. After a link loss m_hasSent is false and no gap is owed.
        if (m_hasSent && platform::ElapsedMs(now, m_sendTime) < m_rules.minGap)
            return step;
        copy.reset(m_queue.PeekData());
        if (!copy)
            return step;
        step.tag = copy->GetTag();
        previousSendTime = m_sendTime;
        previousHasSent = m_hasSent;
        m_sendTime = now;
        m_hasSent = true;
        // The pop is only decided here; it happens in Settle once the transport has answered.
        popOnSend =
            m_rules.pop == PopRule::OnSend || (m_rules.pop == PopRule::OnSendTagZero && step.tag == 0);
        // Waiting before the send: the answer may come back before Send returns.
        if (!popOnSend)
            m_state = Waiting;
        // This snapshot tells Settle whether an answer, cut-short or link loss came in during the
        // send.
        epoch = m_epoch;
    }
    // Outside the pump's lock: a send that loses the link comes back through OnLinkLost, and an
    // answer may arrive on the transport thread before Send returns.
    const uint8_t outcome = m_device.OfferToTransport(copy->GetBytes(), copy->GetLength());
    Settle(step, outcome, *copy, popOnSend, epoch, previousSendTime, previousHasSent);
    return step;
}

// A SendFailed step keeps the loop going, because a pop-on-send message has already left the
// queue. Any step other than Sent or SendFailed ends the loop.
bool CSendPump::Flush()
{
    bool refused = false;
    while (m_queue.GetCount() > 0)
    {
        const PumpStep::Kind kind = Pump().kind;
        if (kind == PumpStep::SendFailed)
            refused = true;
        else if (kind != PumpStep::Sent)
            break;
    }
    return !refused;
}

void CSendPump::Settle(PumpStep& step, uint8_t outcome, const CQueueData& head, bool popOnSend,
                       uint32_t epoch, uint32_t previousSendTime, bool previousHasSent)
{
    CCriticalSectionGuard guard(&m_lock);
    if (outcome == CAbstractTransport::SendBusy)
    {
        // The message never left: it keeps its place, owes no gap and awaits no answer.
        step.kind = PumpStep::Busy;
        // When the epoch moved, the pump's state already reflects that newer event and must not be
        // rolled back.
        if (m_epoch != epoch)
            return;
        m_sendTime = previousSendTime;
        m_hasSent = previousHasSent;
        // A pop-on-send head never entered Waiting, so only a waiting head is put back to Ready.
        if (m_state.load() == Waiting)
            m_state = Ready;
        return;
    }
    step.kind = outcome == CAbstractTransport::SendTaken ? PumpStep::Sent : PumpStep::SendFailed;
    // Popped only now that the transport has decided; a link loss that emptied the queue
    // meanwhile leaves nothing to pop.
    if (popOnSend)
        m_queue.PopIfHead(head);
}

// Bumping m_epoch keeps a Busy outcome that is still being settled from restoring the old send
// marks over this answer.
bool CSendPump::AcceptLocked(bool anyTag, int32_t tag, int32_t* acceptedTag)
{
    CCriticalSectionGuard guard(&m_lock);
    if (m_state.load() != Waiting || m_queue.GetCount() == 0)
        return false;
    int32_t head = m_queue.PeekTag();
    if (!anyTag && head != tag)
        return false;
    m_queue.Pop();
    m_resendCount = 0;
    ++m_epoch;
    // A pauseAfterAnswer of 0 skips Pausing and goes straight to Ready.
    if (m_rules.pauseAfterAnswer > 0)
    {
        m_answerTime = m_device.Now();
        m_state = Pausing;
    }
    else
    {
        m_state = Ready;
    }
    if (acceptedTag)
        *acceptedTag = head;
    return true;
}

bool CSendPump::Accept(int32_t tag)
{
    return AcceptLocked(false, tag, nullptr);
}

bool CSendPump::AcceptHead(int32_t* tag)
{
    return AcceptLocked(true, 0, tag);
}

// m_resendCount is left unchanged, so this send is not counted; the epoch bump stops a pending
// busy Settle from undoing it.
bool CSendPump::CutShort()
{
    CCriticalSectionGuard guard(&m_lock);
    if (m_state.load() != Waiting)
        return false;
    m_state = Ready;
    ++m_epoch;
    return true;
}

// From Ready or Pausing this (re)starts the pause at the device's current time.
void CSendPump::Pause()
{
    CCriticalSectionGuard guard(&m_lock);
    if (m_state.load() == Waiting)
        return;
    m_answerTime = m_device.Now();
    m_state = Pausing;
}

void CSendPump::OnLinkLost()
{
    CCriticalSectionGuard guard(&m_lock);
    m_state = Ready;
    m_resendCount = 0;
    // Clearing m_hasSent lets the first send on the next link skip the minimum gap.
    m_hasSent = false;
    ++m_epoch;
    if (m_rules.clearOnLinkLoss)
        m_queue.Clear();
}
