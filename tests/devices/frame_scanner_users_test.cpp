// Every driver that finds its frames with the frame scanner, against a scripted peer on 127.0.0.1:
// a false start (a start byte whose claimed length reaches far past what follows it) and then a
// whole valid frame arrive in one piece. The frame must take effect at once: a noise byte on a
// line must not hold an answer until a time-out, nor hold every later frame.
//
// Two scanner users are not here: the Modbus TCP and Crestron framings carry no check, so for them
// a "frame" behind an incomplete start may be a piece of its own body, and they wait at the start
// (see CAbstractFrameCodec::WaitsAtIncompleteStart).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Checksums.h"
#include "common/NerulanValue.h"
#include "devices/amx/support/AmxBlobs.h"
#include "devices/base/AbstractDevice.h"
#include "devices/base/DeviceParams.h"
#include "devices/buses/helvar/HelvarAVTcpGateDevice.h"
#include "devices/buses/modbus/ModbusASCIICodec.h"
#include "devices/buses/modbus/ModbusASCIITcpDevice.h"
#include "devices/buses/modbus/ModbusRTUCodec.h"
#include "devices/buses/modbus/ModbusRTUTcpDevice.h"
#include "devices/buses/shturman/ShturmanD12SS20Codec.h"
#include "devices/buses/shturman/ShturmanD12SS20TcpDevice.h"
#include "devices/buses/shturman/ShturmanXXV07TCPDevice.h"
#include "devices/buses/smartbus/SmartBusTcpGateDevice.h"
#include "devices/controllers/amx/AMXDevice.h"
#include "devices/controllers/axico/AxicoTcpGateDevice.h"
#include "devices/support/ByteText.h"
#include "devices/support/DeviceTick.h"
#include "devices/support/RecordingSink.h"
#include "support/TcpPeer.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using Rule = std::pair<Bytes, Bytes>; // when the panel has sent the first, the peer sends the second

constexpr uint16_t kAmxPanel = 10001;
const char* const kOnline = "the link comes online";

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

template <class Driver>
std::function<std::unique_ptr<CAbstractDevice>()> Make(std::vector<std::pair<uint8_t, Bytes>> channels)
{
    return [channels]
    {
        auto device = std::make_unique<Driver>();
        device->BeginChannels();
        uint32_t id = 1;
        for (const auto& channel : channels)
        {
            device->AddChannel(id++, channel.first, 1, 0, static_cast<uint32_t>(channel.second.size()),
                               channel.second.data());
        }
        device->EndChannels();
        return std::unique_ptr<CAbstractDevice>(std::move(device));
    };
}

Bytes ShturmanFramed(Bytes bytes)
{
    bytes.push_back(ShturmanSum7(bytes.data(), bytes.size()));
    return bytes;
}

// A SmartBus frame from module 1/77 to 1/2 (its device type 0x0011).
Bytes SmartBusFrame(uint16_t op, const Bytes& content)
{
    Bytes frame = {0xAA,
                   0xAA,
                   static_cast<uint8_t>(11 + content.size()),
                   1,
                   77,
                   0x00,
                   0x11,
                   static_cast<uint8_t>(op >> 8),
                   static_cast<uint8_t>(op),
                   1,
                   2};
    frame.insert(frame.end(), content.begin(), content.end());
    const uint16_t crc = Crc16Xmodem(frame.data() + 2, frame.size() - 2);
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(static_cast<uint8_t>(crc));
    return frame;
}

Bytes ModbusRtu(const Bytes& pdu)
{
    return CModbusRTUCodec::Encode(1, pdu.data(), pdu.size());
}

Bytes ModbusAscii(const Bytes& pdu)
{
    return CModbusASCIICodec::Encode(1, pdu.data(), pdu.size());
}

struct ScannerUser
{
    const char* name;
    std::function<std::unique_ptr<CAbstractDevice>()> make; // the driver with its channels
    uint32_t value;                                         // the DeviceParams value
    // Scripted answers. Without a frame below, the last answer is the frame and gets the false
    // start in front; with one, the peer sends the false start and the frame once the link is
    // online.
    std::vector<Rule> script;
    Bytes falseStart;
    Bytes frame;
    std::string expected; // the call the interface receives, or kOnline
};

std::vector<ScannerUser> Users()
{
    const uint8_t kBool = ValueBool;
    const uint8_t kInt32 = ValueInt32;
    const uint8_t kInt16 = ValueInt16;
    const Bytes amxWelcome = amx_test::Frame(0x0001, {}, 0x0208, 0x0100, 5, kAmxPanel, 1);
    using CD12 = CShturmanD12SS20Codec;
    return {
        {"AMX: 02 FF FF before a channel on",
         Make<CAMXDevice>({{1, amx_test::NumberBlob(2, 1, 17)}}),
         kAmxPanel,
         {{{0x02, 0x12}, amxWelcome}}, // the first message's flags, then the welcome
         {0x02, 0xFF, 0xFF},
         amx_test::Frame(0x0006, amx_test::Words({kAmxPanel, 1, 5, 17}), 0x0200, 0x0300, 5, kAmxPanel, 1),
         "SetItemValue(1, 1)"},
        {"Axico: 'P' FE before a status frame",
         Make<CAxicoTcpGateDevice>({{kInt32, {2, 4, 5, 6}}}),
         0,
         {},
         {'P', 0xFE},
         {'P', 5, 4, 5, 6, 0x11, static_cast<uint8_t>(6 + 4 + 5 + 6 + 0x11)},
         "SetItemValue(1, 17)"},
        {"SmartBus: AA AA FF before a status frame",
         Make<CSmartBusTcpGateDevice>({{kInt32, {0, 1, 2, 2, 0, 4, 0}}}),
         0,
         {},
         {0xAA, 0xAA, 0xFF},
         SmartBusFrame(2, {4, 80}),
         "SetItemValue(1, 80)"},
        {"Helvar AV: a stray 03 before the probe's answer",
         Make<CHelvarAVTcpGateDevice>({{kInt32, {3, 0, 2, 10, 0}}}),
         0,
         {{{0x03, 0x82, 0x02, 0x00}, {0x01, 0x82}}},
         {0x03},
         {},
         kOnline},
        {"Shturman D12SS20: FF FF before the discovery answer",
         Make<CShturmanD12SS20TcpDevice>({{kBool, {0, 3, 0, 0, 0, 0}}}),
         100,
         {{CD12::Frame(3, 0x5E), ShturmanFramed({0x83, 0x05, 0x06, 0x08, 0x20, 0x09})},
          {CD12::Frame(3, 0x02), ShturmanFramed({0x83, 0x04, 0x01, 0x00, 0x07})},
          {{0x83, 0x02, 0x22, 0x5E}, ShturmanFramed({0x83, 0x02, 0x01})}},
         {0xFF, 0xFF},
         {},
         "SetItemValue(1, 1)"},
        {"Shturman XXV07: 0C F3 before a status frame",
         Make<CShturmanXXV07TCPDevice>({{kBool, {1, 5, 2, 0x11, 0x40}}}),
         0,
         {{{0x85, 0x71, 0x00},
           {0x0C, 0xF3, 0x05, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x43}}},
         {0x0C, 0xF3},
         {},
         "SetItemValue(1, 1)"},
        {"Modbus RTU: a start claiming 255 bytes before the register's reply",
         Make<CModbusRTUTcpDevice>({{kInt16, {1, 0, 2, 0, 0, 0, 0, 0}}}),
         1000,
         {{{0x01, 0x03, 0x00, 0x00}, ModbusRtu({0x03, 0x02, 0x00, 0x2A})}},
         {0x01, 0x03, 0xFA},
         {},
         "SetItemValue(1, 42)"},
        // Unit 1 is asked first: its exception reply, behind a noise byte, releases the queue for
        // the read of unit 2.
        {"Modbus RTU: a noise byte before an exception reply",
         Make<CModbusRTUTcpDevice>({{kInt16, {1, 0, 2, 0, 0, 0, 0, 0}}, {kInt16, {2, 0, 2, 0, 0, 0, 0, 0}}}),
         1000,
         {{{0x02, 0x03, 0x00, 0x00}, CModbusRTUCodec::Encode(2, Bytes{0x03, 0x02, 0x00, 0x07}.data(), 4)},
          {{0x01, 0x03, 0x00, 0x00}, ModbusRtu({0x83, 0x02})}},
         {0x00},
         {},
         "SetItemValue(2, 7)"},
        {"Modbus ASCII: an unfinished line before the register's reply",
         Make<CModbusASCIITcpDevice>({{kInt16, {1, 0, 2, 0, 0, 0, 0, 0}}}),
         1000,
         {{{':', '0', '1', '0', '3'}, ModbusAscii({0x03, 0x02, 0x00, 0x2A})}},
         {':', '0', '1', '0', '3', 'F', 'A'},
         {},
         "SetItemValue(1, 42)"},
    };
}

TEST(FrameScannerUsers, AWholeFrameBehindAFalseStartTakesEffectAtOnce)
{
    for (const ScannerUser& user : Users())
    {
        SCOPED_TRACE(user.name);
        TcpPeer peer;
        ASSERT_TRUE(peer.Ok());
        for (size_t i = 0; i < user.script.size(); ++i)
        {
            const bool takesFalseStart = user.frame.empty() && i + 1 == user.script.size();
            peer.AddReply(user.script[i].first, takesFalseStart
                                                    ? Join({user.falseStart, user.script[i].second})
                                                    : user.script[i].second);
        }
        device_test::CRecordingSink sink;
        std::unique_ptr<CAbstractDevice> device = user.make();
        device->SetDialogSystem(&sink);
        DeviceParams params;
        params.host = "127.0.0.1";
        params.port = peer.Port();
        params.value = user.value;
        ASSERT_TRUE(device->Configure(&params));
        device->Connect();
        if (!user.frame.empty())
        {
            ASSERT_TRUE(device_test::Tick(*device, [&]
                                          { return device->GetState() == CAbstractDevice::StateOnline; }));
            ASSERT_TRUE(peer.WaitAccepted(1, 10000));
            ASSERT_TRUE(peer.Send(Join({user.falseStart, user.frame})));
        }
        // The limit only ends a failing case: a frame held behind the false start is lost with
        // it when the driver's wait for an answer ends, or waits for good.
        const bool seen = device_test::Tick(
            *device,
            [&]
            {
                return user.expected == kOnline ? device->GetState() == CAbstractDevice::StateOnline
                                                : sink.Holds(user.expected);
            },
            5000);
        EXPECT_TRUE(seen) << "interface got:\n"
                          << sink.Text() << "peer got: " << device_test::Hex(peer.Bytes());
    }
}
} // namespace
