/*
 * Sets up the shared Modbus client and runs its per-tick cycle. Channels are loaded between
 * BeginChannels and EndChannels: AddChannel hands each feedback channel to the planner and to the
 * feedback map, and EndChannels turns the planner's blocks into Block records whose gap-free parts
 * PartsOf derives from that map, so every channel must be added before EndChannels. Update polls
 * and pumps only while online, and a lost link resets the ids, the queue, the timing and every
 * pending id.
 */
#include "devices/buses/modbus/AbstractModbusDevice.h"

#include "devices/buses/modbus/ModbusChannel.h"
#include "devices/buses/modbus/ModbusCodec.h"
#include "devices/buses/modbus/ModbusPollPlanner.h"

namespace
{
SendPumpRules ModbusRules()
{
    SendPumpRules rules;
    rules.pop = PopRule::OnSendTagZero; // tag 0: a broadcast on a serial line,
                                        // never answered
    rules.answerTimeout = CAbstractModbusDevice::kAnswerTimeout;
    // No resend: a request that times out is dropped, and PumpQueue then frees its block.
    rules.resends = 0;
    // ResetSession relies on this to empty the queue when the link goes.
    rules.clearOnLinkLoss = true;
    return rules;
}
} // namespace

CAbstractModbusDevice::CAbstractModbusDevice(const CAbstractModbusCodec& codec)
    : m_codec(codec), m_pump(*this, m_queue, ModbusRules()), m_scanner(codec)
{
}

CAbstractModbusDevice::~CAbstractModbusDevice()
{
    // The transport's thread may still call in: it stops before the streams and
    // channels go.
    DeleteTransport();
}

bool CAbstractModbusDevice::AddChannel(uint32_t id, uint8_t valueType, uint8_t reportKind, uint8_t direction,
                                       uint32_t blobLength, const uint8_t* blob)
{
    auto channel = std::make_unique<CModbusChannel>(id, valueType, reportKind, direction);
    channel->Load(blob, blobLength);
    // Outside BeginChannels and EndChannels there is no planner, so such a channel adds no block
    // but still takes values from blocks that cover its address.
    if (m_planner && channel->TakesFeedback())
        m_planner->Add(channel->GetUnit(), channel->GetTable(), channel->GetRegister());
    if (channel->TakesFeedback())
        m_feedback[ChannelKey(channel->GetUnit(), channel->GetTable(), channel->GetRegister())].push_back(
            channel.get());
    m_channels.push_back(std::move(channel));
    // Always true, whatever Load made of the blob.
    return true;
}

void CAbstractModbusDevice::BeginChannels()
{
    m_planner = std::make_unique<CModbusPollPlanner>();
}

void CAbstractModbusDevice::EndChannels()
{
    if (!m_planner)
        return;
    m_blocks.clear();
    for (const ModbusPollBlock& layout : m_planner->Build())
    {
        auto block = std::make_unique<Block>();
        block->layout = layout;
        // Needs the full feedback map: a channel added later never forms a part.
        block->parts = PartsOf(layout);
        m_blocks.push_back(std::move(block));
    }
    m_planner.reset();
}

std::vector<std::unique_ptr<CAbstractModbusDevice::Block>>
CAbstractModbusDevice::PartsOf(const ModbusPollBlock& layout) const
{
    std::vector<std::unique_ptr<Block>> parts;
    // E.g. start 100, quantity 10, feedback at 100, 101 and 105: parts 100 (quantity 2) and 105
    // (quantity 1), then the search finds nothing in 106 to 109 and breaks.
    const uint32_t end = static_cast<uint32_t>(layout.start) + layout.quantity;
    uint32_t address = layout.start;
    while (address < end)
    {
        while (address < end &&
               !m_feedback.count(ChannelKey(layout.unit, layout.table, static_cast<uint16_t>(address))))
            ++address;
        const uint32_t first = address;
        while (address < end &&
               m_feedback.count(ChannelKey(layout.unit, layout.table, static_cast<uint16_t>(address))))
            ++address;
        if (address == first)
            break;
        auto part = std::make_unique<Block>();
        part->layout = layout;
        part->layout.start = static_cast<uint16_t>(first);
        part->layout.quantity = static_cast<uint16_t>(address - first);
        parts.push_back(std::move(part));
    }
    // A block without a gap is its own only part.
    if (parts.size() < 2)
        parts.clear();
    return parts;
}

bool CAbstractModbusDevice::Update()
{
    const bool result = StandardUpdate();
    if (GetState() == StateOnline)
    {
        // Poll queues first so the pump step that follows already sees its requests.
        Poll();
        PumpQueue();
    }
    return result;
}

void CAbstractModbusDevice::OnDisconnected()
{
    if (GetState() == StateOnline)
        ResetSession();
    StandardOnDisconnected();
}

void CAbstractModbusDevice::ResetSession()
{
    m_ids.Reset();
    m_pump.OnLinkLost(); // empties the queue as well
    m_lastPollCycle = 0;
    m_firstCycle = true;
    // Pending ids go to 0 so every block and part is asked again; the split flags stay.
    for (auto& block : m_blocks)
    {
        block->pendingId = 0;
        for (auto& part : block->parts)
            part->pendingId = 0;
    }
    // A frame cut short by the lost link must not run into the first reply of the
    // next one.
    m_flushInput = true;
}
