/*
 * Turns the interface's bytes into actions for the driver, one byte at a time, except during an
 * upload wait, when the whole upload is taken at once. A matching checksum sends the confirm byte
 * and waits for ready. The poll signal is answered, then an upload is awaited. Time and other
 * requests are answered outside the wait for ready. An exchange still awaiting its checksum when
 * the interface speaks first is reported cut short.
 */
#include "devices/buses/x10/X10LinkMachine.h"

#include "platform/Clock.h"

void CX10LinkMachine::Enter(uint8_t state, uint32_t now)
{
    m_state = state;
    m_since = now;
}

void CX10LinkMachine::OnLinkUp()
{
    m_in.Reset();
    m_state = Idle;
}

void CX10LinkMachine::StartExchange(uint8_t expectedChecksum, uint32_t now)
{
    m_expected = expectedChecksum;
    Enter(WaitChecksum, now);
}

bool CX10LinkMachine::TimeOut(uint32_t now, uint32_t limit)
{
    if (m_state != WaitUpload && m_state != WaitChecksum && m_state != WaitReady)
        return false;
    // The stamp comes from Enter; with a limit of 1500 the wait still holds at 1500 ms and ends at
    // 1501.
    if (platform::ElapsedMs(now, m_since) <= limit)
        return false;
    // Buffered bytes go too, so a half-read upload is never taken for new traffic.
    m_in.Reset();
    m_state = Idle;
    return true;
}

void CX10LinkMachine::EndExchange()
{
    // Only the checksum wait ends here; an upload or ready wait stays for TimeOut to end.
    if (m_state != WaitChecksum)
        return;
    m_in.Reset();
    m_state = Idle;
}

void CX10LinkMachine::NoteCutShort(std::vector<Action>& actions) const
{
    // The interface speaks first when it has traffic of its own; the exchange it was to confirm
    // never reached the power line.
    if (m_state == WaitChecksum)
        actions.push_back(Action{Action::CutShort, 0, {}});
}

void CX10LinkMachine::Poll(uint32_t now, std::vector<Action>& actions)
{
    NoteCutShort(actions);
    m_in.Reset();
    // Enter stamps m_since, so TimeOut counts the upload wait from the poll.
    Enter(WaitUpload, now);
    Action answer;
    answer.kind = Action::SendByte;
    answer.byte = x10::kPollAnswer;
    actions.push_back(answer);
}

void CX10LinkMachine::Request(uint8_t byte, uint32_t now, std::vector<Action>& actions)
{
    NoteCutShort(actions);
    Action answer;
    answer.kind = byte == x10::kTimeRequest ? Action::TimeAnswer : Action::OtherAnswer;
    actions.push_back(answer);
    // Entering Idle also ends a wait for the checksum; the answer itself is sent by the driver.
    Enter(Idle, now);
}

bool CX10LinkMachine::TakeUpload(uint32_t now, std::vector<Action>& actions)
{
    const uint8_t* bytes = m_in.ReadPos();
    // Feed calls this only with a byte pending; the size counts the bytes after it, so an upload
    // is size + 1 bytes long.
    const uint8_t size = bytes[0];
    if (size == x10::kPollSignal)
    {
        // A poll signal where a size should be restarts the upload wait.
        Poll(now, actions);
        return true;
    }
    if (size == 0)
    {
        // An empty upload: its size byte is all there is.
        m_in.Skip(1);
        Enter(Idle, now);
        return true;
    }
    if (size > x10::kMaxUpload)
    {
        // More than the stream can ever hold: it would never complete.
        m_in.Reset();
        Enter(Idle, now);
        return true;
    }
    // An incomplete upload stays buffered and Feed stops until more bytes come; size 4 needs 5
    // pending bytes.
    if (m_in.Pending() < size + 1)
        return false;
    std::vector<X10Report> reports;
    x10::ParseUpload(bytes, size + 1, m_lastAddress, reports);
    m_in.Skip(size + 1);
    Enter(Idle, now);
    for (const X10Report& report : reports)
    {
        Action action;
        action.kind = Action::Report;
        action.report = report;
        actions.push_back(action);
    }
    return true;
}

void CX10LinkMachine::Feed(const uint8_t* bytes, int32_t length, uint32_t now, std::vector<Action>& actions)
{
    if (!bytes || length <= 0)
        return;
    m_in.Append(bytes, length);
    while (m_in.Pending() > 0)
    {
        if (m_state == WaitUpload)
        {
            if (!TakeUpload(now, actions))
                return;
            continue;
        }
        // Each pass outside an upload wait takes exactly one byte.
        const uint8_t byte = m_in.ReadPos()[0];
        m_in.Skip(1);
        // The checksum test comes first, so a checksum equal to the poll signal's value confirms
        // rather than polls.
        if (m_state == WaitChecksum && byte == m_expected)
        {
            actions.push_back(Action{Action::Confirmed, 0, {}});
            // Confirmed comes before the confirm byte, so the driver accepts the head before
            // sending it.
            actions.push_back(Action{Action::SendByte, x10::kConfirm, {}});
            Enter(WaitReady, now);
        }
        else if (byte == x10::kPollSignal)
        {
            Poll(now, actions);
        }
        else if (m_state == WaitReady)
        {
            // While waiting for ready, any byte other than ready or the poll signal is dropped,
            // requests included.
            if (byte == x10::kReady)
            {
                actions.push_back(Action{Action::Ready, 0, {}});
                Enter(Idle, now);
            }
        }
        else if (byte == x10::kTimeRequest || byte == x10::kOtherRequest)
        {
            Request(byte, now, actions);
        }
    }
}
