#include "devices/buses/x10/AbstractX10Device.h"

#include <memory>

#include "common/NerulanValue.h"
#include "devices/link/QueueData.h"

namespace
{
// A command's two frames in the queue: the address frame, then the function (or extended) frame.
constexpr int32_t kAddressFrame = 1;
constexpr int32_t kFunctionFrame = 2;

uint8_t ExpectedChecksum(const CQueueData& frame)
{
    const uint8_t* bytes = frame.GetBytes();
    return x10::Checksum(std::vector<uint8_t>(bytes, bytes + frame.GetLength()));
}
} // namespace

SendPumpRules CAbstractX10Device::Rules()
{
    SendPumpRules rules;
    rules.pop = PopRule::OnAnswer;
    rules.answerTimeout = kAnswerTimeout;
    rules.resends = kResends;
    // The send gate: counted from the interface's 0x55 (Pause), not from its checksum.
    rules.pauseAfterAnswer = kGatePause;
    rules.clearOnLinkLoss = true;
    return rules;
}

CAbstractX10Device::CAbstractX10Device() = default;

CAbstractX10Device::~CAbstractX10Device()
{
    // The transport's thread ends before anything it calls into goes.
    DeleteTransport();
}

bool CAbstractX10Device::AddChannel(uint32_t id, uint8_t valueType, uint8_t reportKind, uint8_t direction,
                                    uint32_t blobLength, const uint8_t* blob)
{
    return m_channels.AddLoaded(id, valueType, reportKind, direction, blobLength, blob) != nullptr;
}

int32_t CAbstractX10Device::QueuedCommands()
{
    // A command is two entries, queued together under the send lock; only the head's address
    // frame may already have gone.
    CCriticalSectionGuard guard(SendLock());
    const int32_t frames = m_queue.GetCount();
    return (frames + (m_queue.PeekTag() == kFunctionFrame ? 1 : 0)) / 2;
}

uint8_t CAbstractX10Device::LinkState()
{
    CCriticalSectionGuard guard(SendLock());
    return m_link.GetState();
}

std::tm CAbstractX10Device::LocalTime() const
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void CAbstractX10Device::QueueChannel(const CX10Channel& channel, int64_t owner)
{
    x10::Command command;
    command.function = channel.m_function;
    command.extended = channel.m_extended;
    command.house = channel.m_house;
    command.unit = channel.m_unit;
    command.data = channel.m_data.load();
    std::vector<uint8_t> address;
    std::vector<uint8_t> function;
    x10::WriteExchange(address, command, false);
    x10::WriteExchange(function, command, true);
    // Together: a lost link empties the queue under the same lock, never between the two.
    CCriticalSectionGuard guard(SendLock());
    m_queue.AddData(kAddressFrame, address.data(), static_cast<uint32_t>(address.size()), owner);
    m_queue.AddData(kFunctionFrame, function.data(), static_cast<uint32_t>(function.size()), owner);
}

bool CAbstractX10Device::SendByAction(uint16_t channel, uint8_t action)
{
    for (const auto& c : m_channels)
    {
        if (c->GetAddressChannel() != channel || c->GetAction() != action)
            continue;
        if (c->GetDirection() != DirectionNeverSent)
            QueueChannel(*c, CQueueData::kNoOwner);
        break;
    }
    return false;
}

bool CAbstractX10Device::Press(uint16_t channel, CNerulanValue* value)
{
    (void)value;
    return SendByAction(channel, ActionPress);
}

bool CAbstractX10Device::Release(uint16_t channel, CNerulanValue* value)
{
    (void)value;
    return SendByAction(channel, ActionRelease);
}

bool CAbstractX10Device::SetValue(uint16_t channel, CNerulanValue* value)
{
    CX10Channel* c = m_channels.Find(channel);
    if (!c || !value)
        return false;
    c->m_data = static_cast<uint8_t>(value->GetInt());
    return true;
}

bool CAbstractX10Device::Update()
{
    const bool result = StandardUpdate();
    if (GetState() == StateOnline)
    {
        CheckTimeOut();
        PumpQueue();
        PeriodicPass();
    }
    return result;
}

void CAbstractX10Device::CheckTimeOut()
{
    CCriticalSectionGuard guard(SendLock());
    // The waits the pump does not see (an upload, the ready byte) end too: the link is idle again.
    m_link.TimeOut(Now(), kAnswerTimeout);
}

void CAbstractX10Device::PumpQueue()
{
    CCriticalSectionGuard guard(SendLock());
    // A time-out or a pause that ends frees the link at once: the next frame goes in this pass.
    const uint8_t before = m_pump.GetState();
    PumpOnce();
    if (before != CSendPump::Ready && m_pump.GetState() == CSendPump::Ready)
        PumpOnce();
}

void CAbstractX10Device::PumpOnce()
{
    const bool ready = m_pump.GetState() == CSendPump::Ready;
    // Frames go only into an idle link (no upload, ready byte or request under way); the answer
    // time-out and the pause run whatever the link does.
    if (ready && m_link.GetState() != CX10LinkMachine::Idle)
        return;
    std::unique_ptr<CQueueData> head(ready ? m_queue.PeekData() : nullptr);
    const PumpStep step = m_pump.Pump();
    if ((step.kind == PumpStep::Sent || step.kind == PumpStep::SendFailed) && head)
    {
        // Still under the send lock: the checksum cannot be read before the link expects it.
        m_link.StartExchange(ExpectedChecksum(*head), Now());
        return;
    }
    if (step.kind != PumpStep::Resend && step.kind != PumpStep::Dropped)
        return;
    m_link.EndExchange();
    // A command whose address was never confirmed is given up whole.
    if (step.kind == PumpStep::Dropped && step.tag == kAddressFrame && m_queue.PeekTag() == kFunctionFrame)
        m_queue.Pop();
}

void CAbstractX10Device::PeriodicPass()
{
    const uint32_t now = Now();
    for (const auto& c : m_channels)
    {
        if (c->IsPeriodic() && c->m_periodic.Take(now, c->GetPeriod(), m_queue, c->GetId()))
            QueueChannel(*c, c->GetId());
    }
}

void CAbstractX10Device::Send(const std::vector<uint8_t>& bytes)
{
    SendToTransport(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void CAbstractX10Device::OnConnected()
{
    {
        CCriticalSectionGuard guard(SendLock());
        m_link.OnLinkUp();
    }
    StandardOnConnected();
}

void CAbstractX10Device::OnDisconnected()
{
    StandardOnDisconnected();
    CCriticalSectionGuard guard(SendLock());
    // The pause after an exchange outlasts the link: the interface may still be sending on the
    // power line. (No resend is counted during a pause.)
    if (m_pump.GetState() == CSendPump::Pausing)
        m_queue.Clear();
    else
        m_pump.OnLinkLost();
}

void CAbstractX10Device::OnReceive(const uint8_t* bytes, uint32_t length)
{
    if (!bytes || length == 0)
        return;
    CCriticalSectionGuard guard(SendLock());
    std::vector<CX10LinkMachine::Action> actions;
    m_link.Feed(bytes, static_cast<int32_t>(length), Now(), actions);
    for (const CX10LinkMachine::Action& action : actions)
        Apply(action);
}

void CAbstractX10Device::Apply(const CX10LinkMachine::Action& action)
{
    switch (action.kind)
    {
    case CX10LinkMachine::Action::Confirmed:
        // The address exchange is done, or (once addressed) the whole command.
        m_pump.AcceptHead();
        return;
    case CX10LinkMachine::Action::CutShort:
        m_pump.CutShort();
        return;
    case CX10LinkMachine::Action::SendByte:
        Send({action.byte});
        return;
    case CX10LinkMachine::Action::TimeAnswer:
    case CX10LinkMachine::Action::OtherAnswer:
    {
        std::vector<uint8_t> answer;
        if (action.kind == CX10LinkMachine::Action::TimeAnswer)
            x10::WriteTimeAnswer(answer, LocalTime());
        else
            x10::WriteOtherAnswer(answer, LocalTime());
        Send(answer);
        return;
    }
    case CX10LinkMachine::Action::Ready:
        m_pump.Pause();
        return;
    case CX10LinkMachine::Action::Report:
        ReportFunction(action.report);
        return;
    }
}

void CAbstractX10Device::ReportFunction(const X10Report& report)
{
    const uint8_t extended = report.function == x10::kFunctionExtended ? report.extended : 0;
    for (const auto& c : m_channels)
    {
        if (c->m_house != report.house || c->m_unit != report.unit || c->m_extended != extended)
            continue;
        if (!c->TakesFeedback())
            return;
        switch (report.function)
        {
        case x10::kFunctionOn:
            m_poster.Post(c->GetId(), c->GetReportKind(), 1.0);
            return;
        case x10::kFunctionOff:
            m_poster.Post(c->GetId(), c->GetReportKind(), 0.0);
            return;
        case x10::kFunctionExtended:
            m_poster.Post(c->GetId(), c->GetReportKind(), report.data);
            return;
        default:
            return;
        }
    }
}
