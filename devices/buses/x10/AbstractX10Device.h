#pragma once
#include <cstdint>
#include <ctime>
#include <vector>

#include "devices/base/AbstractDevice.h"
#include "devices/base/ChannelList.h"
#include "devices/buses/x10/X10Channel.h"
#include "devices/buses/x10/X10LinkMachine.h"
#include "devices/link/SendPump.h"
#include "devices/link/SendQueue.h"
#include "devices/toolkit/ReportPoster.h"

// X10 power-line modules through a CM11-kind computer interface (serial, or a TCP serial
// gateway). A command takes two exchanges, the address and then the function, each confirmed by
// the interface's checksum, the panel's 0x00 and the interface's 0x55, and followed by a pause of
// 1000 ms (the send gate). The interface's polls, uploads and time requests are answered.
//
// The two frames of a command are queued together as two entries of the send queue, and the send
// pump sends them: an exchange that gets no checksum within 1500 ms is sent again (three times at
// most, then the command is dropped), so a damaged checksum or a lost byte never stops the link.
// An exchange the interface cuts short with its poll signal or a request was never refused: it
// goes again once the interface's own traffic is over, and does not count as a resend.
//
// Threads: presses and the pump on the tick thread, receiving and answering on the transport
// thread. The link machine, the queueing of a command's two frames and the pump's steps are all
// under the send lock.
class CAbstractX10Device : public CAbstractDevice
{
public:
    static constexpr int32_t kQueueCapacity = 128;
    static constexpr uint32_t kGatePause = 1000;
    static constexpr uint32_t kAnswerTimeout = 1500;
    static constexpr uint8_t kResends = 3;
    static SendPumpRules Rules();

    enum Gate : uint8_t
    {
        GateOpen = 2,
        GateClosed = 4,
    };

    CAbstractX10Device();
    ~CAbstractX10Device() override;

    bool Connect() override { return StandardConnect(); }
    void Disconnect() override { CloseTransport(); }
    bool AddChannel(uint32_t id, uint8_t valueType, uint8_t reportKind, uint8_t direction,
                    uint32_t blobLength, const uint8_t* blob) override;
    bool Press(uint16_t channel, CNerulanValue* value) override;
    bool Release(uint16_t channel, CNerulanValue* value) override;
    bool SetValue(uint16_t channel, CNerulanValue* value) override;
    // A reported function reaches every channel but a send-only one (ReportFunction).
    bool PostsReportKind(uint8_t direction, uint32_t length, const uint8_t* blob) const override
    {
        return LoadedChannelPostsReportKind<CX10Channel>(direction, length, blob);
    }
    bool Hold(uint16_t, uint32_t) override { return false; }
    bool SendBytes(const uint8_t*, uint32_t) override { return false; }
    bool Update() override;
    void OnConnected() override;
    void OnDisconnected() override;
    void OnReceive(const uint8_t* bytes, uint32_t length) override;

    // For inspection (any thread).
    int32_t QueuedCommands();
    uint8_t LinkState();
    // Closed while the pause after an exchange runs.
    uint8_t GateState() const { return m_pump.GetState() == CSendPump::Pausing ? GateClosed : GateOpen; }

protected:
    // The local time the interface's clock is set from.
    virtual std::tm LocalTime() const;

private:
    // Queues the command's address frame and function frame, for the owner (a periodic channel)
    // or for none (a press).
    void QueueChannel(const CX10Channel& channel, int64_t owner);
    bool SendByAction(uint16_t channel, uint8_t action);
    void PumpQueue();
    void PumpOnce();
    void PeriodicPass();
    void CheckTimeOut();
    void Apply(const CX10LinkMachine::Action& action);
    void Send(const std::vector<uint8_t>& bytes);
    void ReportFunction(const X10Report& report);

    CChannelList<CX10Channel> m_channels;
    CSendQueue m_queue{kQueueCapacity};
    CSendPump m_pump{*this, m_queue, Rules()};
    CReportPoster m_poster{*this};
    // Under the send lock.
    CX10LinkMachine m_link;
};
