// The Modbus drivers with a transport that records what they send and replies
// handed straight to OnReceive: polling, matching, time-outs and writes, byte
// for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/NerulanValue.h"
#include "devices/buses/modbus/ModbusASCIICodec.h"
#include "devices/buses/modbus/ModbusASCIISerialDevice.h"
#include "devices/buses/modbus/ModbusASCIITcpDevice.h"
#include "devices/buses/modbus/ModbusChannel.h"
#include "devices/buses/modbus/ModbusRTUCodec.h"
#include "devices/buses/modbus/ModbusRTUSerialDevice.h"
#include "devices/buses/modbus/ModbusRTUTcpDevice.h"
#include "devices/buses/modbus/ModbusTCPDevice.h"
#include "devices/buses/modbus/ModbusTcpCodec.h"
#include "devices/table/DeviceFactory.h"
#include "support/ModbusTestDevice.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using modbus_test::Blob;
using modbus_test::TestDevice;
using toolkit_test::CRecordingTransport;

// The driver's answer time-out, taken from the driver itself; the tests advance the held clock by
// exactly this much to show a request still waits, and by one millisecond more to expire it.
constexpr uint32_t kTimeout = CAbstractModbusDevice::kAnswerTimeout;

// The characters of the string without a terminating NUL, which is how Modbus ASCII frames and
// replies are compared and delivered.
Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Hands bytes to the driver's receive path as the transport would after a read, so a reply can
// also be split into pieces to test reassembly.
void Receive(CAbstractDevice& device, const Bytes& bytes)
{
    device.OnReceive(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A full Modbus TCP frame around `pdu`, so a test can answer with any transaction id and unit,
// including ones that match no request.
Bytes TcpReply(uint16_t id, uint8_t unit, const Bytes& pdu)
{
    return CModbusTcpCodec::Encode(id, unit, pdu.data(), pdu.size());
}

// An RTU frame with the unit in front and the codec's CRC behind, so replies match what a real
// unit would send.
Bytes RtuReply(uint8_t unit, const Bytes& pdu)
{
    return CModbusRTUCodec::Encode(unit, pdu.data(), pdu.size());
}

// A TCP device polling one holding register of unit 1 as int16 (channel 1) and
// as uint16 (channel 2), and coils 0 to 2 (channels 10 to 12), each block its
// own request.
class ModbusTcpDriver : public ::testing::Test
{
protected:
    // The argument to UseRecordingTransport is the poll period: 1000 ms here, so the tests advance
    // 1001 ms to start the next cycle.
    void SetUp() override
    {
        m_sent = m_device.UseRecordingTransport(1000);
        m_device.BeginChannels();
        // Channels 1 and 2 read the same holding register 40 in two forms and share one read: the
        // register request sent later asks for one register at 0x0028.
        m_device.Add(1, ValueInt16, DirectionBoth, Blob(1, 0, ModbusHoldingRegisters, 40));
        m_device.Add(2, ValueUInt16, DirectionBoth, Blob(1, 0, ModbusHoldingRegisters, 40));
        // Coils 0 to 2 form one block that is read with a single request for three coils starting
        // at 0.
        for (uint16_t c = 0; c < 3; ++c)
            m_device.Add(10 + c, ValueBool, DirectionBoth, Blob(1, 1, ModbusCoils, c));
        m_device.EndChannels();
    }

    // The transaction id of the request sent last.
    uint16_t LastSentId() const
    {
        // The transaction id is the first two bytes of the MBAP header, high byte first, for
        // example 00 02 gives 2.
        const Bytes& last = m_sent->sent.back();
        return static_cast<uint16_t>(last[0] << 8 | last[1]);
    }

    TestDevice<CModbusTCPDevice> m_device;
    CRecordingTransport* m_sent = nullptr;
};

TEST_F(ModbusTcpDriver, OneRequestOutstandingUntilItsReply)
{
    // The first Update queues both blocks but sends only the coil request, with id 1.
    m_device.Update();
    ASSERT_EQ(m_sent->sent.size(), 1u);
    EXPECT_EQ(m_sent->sent[0],
              (Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x01, 0x00, 0x00, 0x00, 0x03}));
    m_device.Update();
    m_device.Update();
    EXPECT_EQ(m_sent->sent.size(), 1u) << "the second block waits for the first reply";
    // 0x05 is binary 101, so coils 0 and 2 are set and coil 1 is clear; channels 10 and 12 post 1,
    // and channel 11 posts nothing because its value did not change.
    Receive(m_device, TcpReply(1, 1, {0x01, 0x01, 0x05}));
    m_device.Update();
    ASSERT_EQ(m_sent->sent.size(), 2u);
    EXPECT_EQ(m_sent->sent[1],
              (Bytes{0x00, 0x02, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x28, 0x00, 0x01}));
    float value = 0;
    ASSERT_TRUE(m_device.LastValue(10, value));
    EXPECT_EQ(value, 1.0f);
    EXPECT_FALSE(m_device.LastValue(11, value)) << "coil 1 stayed 0: no event";
    ASSERT_TRUE(m_device.LastValue(12, value));
    EXPECT_EQ(value, 1.0f);
}

TEST_F(ModbusTcpDriver, RegisterValueInTheChannelsFormOnChangeOnly)
{
    m_device.Update();
    Receive(m_device, TcpReply(1, 1, {0x01, 0x01, 0x00}));
    m_device.Update();
    // 0x8000 gives -32768 on the int16 channel and 32768 on the uint16 channel, both from the same
    // read.
    Receive(m_device, TcpReply(2, 1, {0x03, 0x02, 0x80, 0x00}));
    float value = 0;
    m_device.Update();
    ASSERT_TRUE(m_device.LastValue(1, value));
    EXPECT_EQ(value, -32768.0f);
    ASSERT_TRUE(m_device.LastValue(2, value));
    EXPECT_EQ(value, 32768.0f);
    const size_t events = m_device.sink.Count();

    // One millisecond past the poll period, so both blocks are queued again and answered with the
    // same bytes.
    m_device.Advance(1001); // next cycle: the same values again
    m_device.Update();
    Receive(m_device, TcpReply(3, 1, {0x01, 0x01, 0x00}));
    m_device.Update();
    Receive(m_device, TcpReply(4, 1, {0x03, 0x02, 0x80, 0x00}));
    m_device.Update();
    EXPECT_EQ(m_device.sink.Count(), events) << "a repeated value posts nothing";
}

TEST_F(ModbusTcpDriver, LateReplyAfterTheTimeOutIsDropped)
{
    m_device.Update(); // id 1: coils
    m_device.Advance(kTimeout + 1);
    // This Update only drops the expired head; the register request goes out on the next one.
    m_device.Update(); // id 1 dropped; the coil block is free again
    m_device.Update(); // id 2: the register block goes out
    ASSERT_EQ(LastSentId(), 2);
    // Both a register-shaped and a coil-shaped answer carry id 1, which no longer has a request,
    // so neither may post a value or release id 2.
    Receive(m_device, TcpReply(1, 1, {0x03, 0x02, 0x00, 0x07})); // the late answer to id 1
    Receive(m_device, TcpReply(1, 1, {0x01, 0x01, 0x07}));
    m_device.Update();
    EXPECT_TRUE(m_device.sink.Calls().empty());
    EXPECT_EQ(m_sent->sent.size(), 2u) << "id 2 still waits";
    Receive(m_device, TcpReply(2, 1, {0x03, 0x02, 0x00, 0x07}));
    m_device.Update();
    float value = 0;
    ASSERT_TRUE(m_device.LastValue(1, value));
    EXPECT_EQ(value, 7.0f);
}

TEST_F(ModbusTcpDriver, TimeOutDropsTheHeadAndTheNextGoesOnTheFollowingUpdate)
{
    m_device.Update();
    // The time-out is strict: after exactly kTimeout the head still waits.
    m_device.Advance(kTimeout);
    m_device.Update();
    EXPECT_EQ(m_sent->sent.size(), 1u) << "12000 ms is not yet a time-out";
    m_device.Advance(1);
    // The Update that drops the expired head sends nothing; the next request goes out only on the
    // following Update.
    m_device.Update();
    EXPECT_EQ(m_sent->sent.size(), 1u);
    m_device.Update();
    EXPECT_EQ(m_sent->sent.size(), 2u);
}

TEST_F(ModbusTcpDriver, ExceptionReleasesTheBlockAndItIsPolledAgain)
{
    m_device.Update();
    // An exception reply (function code with its high bit set) releases the coil block without
    // values.
    Receive(m_device, TcpReply(1, 1, {0x81, 0x02}));
    // Ids are assigned when requests are queued, so the register block already holds id 2 although
    // only id 1 has been sent.
    for (const auto& block : m_device.Blocks())
        EXPECT_EQ(block->pendingId, block->layout.table == ModbusCoils ? 0 : 2);
    m_device.Update(); // id 2, registers
    Receive(m_device, TcpReply(2, 1, {0x03, 0x02, 0x00, 0x01}));
    // A new cycle queues the coils again; byte 7, after the six header bytes and the unit, is the
    // function code.
    m_device.Advance(1001);
    m_device.Update();
    EXPECT_EQ(m_sent->sent.size(), 3u);
    EXPECT_EQ(m_sent->sent[2][7], 0x01) << "the coils are asked again";
}

TEST_F(ModbusTcpDriver, RepliesThatAnswerNothingAreDropped)
{
    m_device.Update(); // id 1, read coils
    const Bytes strays[] = {
        TcpReply(1, 1, {0x05, 0x00, 0x00, 0xFF, 0x00}), // other function code
        TcpReply(1, 1, {0x00}),                         // function code 0
        TcpReply(0, 1, {0x01, 0x01, 0xFF}),             // transaction id 0
        TcpReply(9, 1, {0x01, 0x01, 0xFF}),             // another transaction
    };
    // None of these matches the head's id and function, so each one is dropped without posting or
    // releasing anything.
    for (const Bytes& stray : strays)
        Receive(m_device, stray);
    m_device.Update();
    EXPECT_TRUE(m_device.sink.Calls().empty());
    EXPECT_EQ(m_sent->sent.size(), 1u) << "the head still waits for its own reply";
}

TEST_F(ModbusTcpDriver, ReplyToAWriteDoesNotTouchTheBlocks)
{
    // The write goes first, while every block is idle: its reply must not feed a
    // block.
    CNerulanValue* on = CNerulanValue::NewBool(true);
    EXPECT_TRUE(m_device.Press(10, on));
    delete on;
    m_device.Update(); // the poll queues behind the write; the write is sent
    ASSERT_EQ(m_sent->sent.size(), 1u);
    EXPECT_EQ(m_sent->sent[0],
              (Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x01, 0x0F, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01}));
    // A read-shaped reply that carries the write's id must neither feed the coil block nor post.
    Receive(m_device, TcpReply(1, 1, {0x01, 0x01, 0x07})); // a read reply to the write's id
    EXPECT_TRUE(m_device.sink.Calls().empty());
    // The echo of function, address and quantity completes the write, so the queued poll may go
    // out.
    Receive(m_device, TcpReply(1, 1, {0x0F, 0x00, 0x00, 0x00, 0x01}));
    m_device.Update();
    EXPECT_EQ(m_sent->sent.size(), 2u) << "the echo let the next request go";
}

TEST_F(ModbusTcpDriver, MalformedReplyReleasesItsBlockWithoutValues)
{
    m_device.Update(); // id 1, coils 0-2
    // Byte count 255 with one byte received; then a register count that differs.
    Receive(m_device, TcpReply(1, 1, {0x01, 0xFF, 0x07}));
    m_device.Update();
    Receive(m_device, TcpReply(2, 1, {0x03, 0x04, 0x00, 0x07, 0x00, 0x08}));
    m_device.Update();
    EXPECT_TRUE(m_device.sink.Calls().empty());
    // Both blocks end up released (pendingId 0) even though neither reply gave values.
    for (const auto& block : m_device.Blocks())
        EXPECT_EQ(block->pendingId, 0);
}

TEST_F(ModbusTcpDriver, HeaderLengthsOutsideTheLimitsDoNotStallTheLink)
{
    m_device.Update();                                                   // id 1
    // A length of 1 covers only the unit byte and 65535 goes past any frame; neither may be taken
    // as a reply.
    Receive(m_device, {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01});       // length 1
    Receive(m_device, {0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x01}); // length 65535
    m_device.Update();
    EXPECT_TRUE(m_device.sink.Calls().empty());
    // The time-out drops the request and the bytes that never made a frame.
    m_device.Advance(kTimeout + 1);
    m_device.Update();
    // After the time-out the buffer no longer holds those bytes, so the well-formed reply to id 2
    // is parsed.
    m_device.Update(); // id 2
    Receive(m_device, TcpReply(2, 1, {0x03, 0x02, 0x00, 0x03}));
    m_device.Update();
    float value = 0;
    ASSERT_TRUE(m_device.LastValue(1, value));
    EXPECT_EQ(value, 3.0f);
}

TEST_F(ModbusTcpDriver, LostLinkStartsTheIdsAgain)
{
    m_device.Update();
    // One Update queued both blocks, so ids 1 and 2 are already taken.
    EXPECT_EQ(m_device.LastTransactionId(), 2);
    m_device.OnDisconnected();
    // Losing the link sets the device idle and empties the queue.
    EXPECT_EQ(m_device.GetState(), CAbstractDevice::StateIdle);
    EXPECT_EQ(m_device.QueuedRequests(), 0);
    // Once online again, numbering starts over at 1.
    m_device.SetState(CAbstractDevice::StateOnline);
    m_device.Update();
    EXPECT_EQ(LastSentId(), 1);
}

TEST(ModbusPollPeriodZero, BackToBackWithOneRequestPerBlock)
{
    TestDevice<CModbusTCPDevice> device;
    // A poll period of 0 means each block is queued again as soon as its previous request has
    // finished.
    CRecordingTransport* sent = device.UseRecordingTransport(0);
    device.BeginChannels();
    device.Add(1, ValueInt16, DirectionBoth, Blob(1, 0, ModbusHoldingRegisters, 0));
    device.Add(2, ValueInt16, DirectionBoth, Blob(1, 0, ModbusInputRegisters, 0));
    device.EndChannels();
    // 500 ticks of 5 ms is 2500 ms with no reply: the head keeps waiting, and no block is queued
    // twice.
    for (int tick = 0; tick < 500; ++tick)
    {
        device.Advance(5);
        device.Update();
    }
    EXPECT_EQ(sent->sent.size(), 1u);
    EXPECT_EQ(device.QueuedRequests(), 2) << "one request per block, not one per tick";
    EXPECT_EQ(device.LastTransactionId(), 2);

    Receive(device, TcpReply(1, 1, {0x03, 0x02, 0x00, 0x05}));
    device.Advance(5);
    // Block 1 was answered, so it is queued again as id 3 behind block 2, whose id 2 is now sent.
    device.Update(); // block 1 asked again at the next tick, block 2's request sent
    EXPECT_EQ(sent->sent.size(), 2u);
    EXPECT_EQ(device.LastTransactionId(), 3);
    Receive(device, TcpReply(2, 1, {0x04, 0x02, 0x00, 0x06}));
    device.Advance(5);
    device.Update();
    EXPECT_EQ(sent->sent.size(), 3u);
    // Two events: 5 from the holding register and 6 from the input register.
    EXPECT_EQ(device.sink.Count(), 2u);

    // A silent unit: the request waits its 12 s and then its block is asked
    // again.
    device.Advance(kTimeout + 1);
    device.Update();
    device.Advance(5);
    device.Update();
    EXPECT_EQ(device.QueuedRequests(), 2);
}

TEST(ModbusRtuDriver, ByteExactReadMatchedByUnitAndFunction)
{
    TestDevice<CModbusRTUSerialDevice> device;
    CRecordingTransport* sent = device.UseRecordingTransport(1000);
    device.BeginChannels();
    device.Add(1, ValueInt16, DirectionBoth, Blob(1, 0, ModbusHoldingRegisters, 0));
    device.EndChannels();
    device.Update();
    ASSERT_EQ(sent->sent.size(), 1u);
    // The reply must match both unit and function; a reply from another unit, or with another
    // function, is ignored.
    EXPECT_EQ(sent->sent[0], (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
    Receive(device, RtuReply(2, {0x03, 0x02, 0x00, 0x09})); // another unit
    Receive(device, RtuReply(1, {0x04, 0x02, 0x00, 0x09})); // another function
    EXPECT_TRUE(device.sink.Calls().empty());
    Bytes reply = RtuReply(1, {0x03, 0x02, 0x00, 0x09});
    // The first four bytes alone do not make a frame; the codec keeps them until the rest and the
    // CRC arrive.
    Receive(device, Bytes(reply.begin(), reply.begin() + 4)); // in two pieces
    Receive(device, Bytes(reply.begin() + 4, reply.end()));
    device.Update();
    float value = 0;
    ASSERT_TRUE(device.LastValue(1, value));
    EXPECT_EQ(value, 9.0f);
}

TEST(ModbusRtuDriver, BroadcastWriteIsNotWaitedFor)
{
    TestDevice<CModbusRTUSerialDevice> device;
    CRecordingTransport* sent = device.UseRecordingTransport(1000);
    device.BeginChannels();
    // Unit 0 is the broadcast unit, so no reply is awaited for this channel's write.
    device.Add(1, ValueInt16, DirectionSendOnly, Blob(0, 3, ModbusHoldingRegisters, 4));
    device.Add(2, ValueInt16, DirectionBoth, Blob(1, 0, ModbusHoldingRegisters, 0));
    device.EndChannels();
    CNerulanValue* value = CNerulanValue::NewInt(-2);
    EXPECT_TRUE(device.SetValue(1, value));
    delete value;
    device.Update();
    device.Update();
    ASSERT_EQ(sent->sent.size(), 2u) << "no reply comes to unit 0: the poll follows at once";
    // -2 is written as the register value 0xFFFE with function 0x10 to register 4.
    EXPECT_EQ(sent->sent[0], RtuReply(0, {0x10, 0x00, 0x04, 0x00, 0x01, 0x02, 0xFF, 0xFE}));
}

TEST(ModbusAsciiDriver, ReplyCountsOnlyWithItsLineEnd)
{
    TestDevice<CModbusASCIITcpDevice> device;
    CRecordingTransport* sent = device.UseRecordingTransport(1000);
    device.BeginChannels();
    device.Add(1, ValueInt16, DirectionBoth, Blob(1, 0, ModbusHoldingRegisters, 0));
    device.EndChannels();
    device.Update();
    ASSERT_EQ(sent->sent.size(), 1u);
    // An ASCII frame is ':', hex text with a checksum, then CR LF.
    EXPECT_EQ(sent->sent[0], Text(":010300000001FB\r\n"));
    // The data 01 02 is 0x0102, which is 258, but without CR LF the frame is not complete yet.
    Receive(device, Text(":0103020102F7"));
    device.Update();
    EXPECT_TRUE(device.sink.Calls().empty()) << "the sum is right, but CR LF has not arrived";
    Receive(device, Text("\r\n"));
    device.Update();
    float value = 0;
    ASSERT_TRUE(device.LastValue(1, value));
    EXPECT_EQ(value, 258.0f);
}

// --- Writes
// ---------------------------------------------------------------------------------------

class ModbusWrites : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sent = m_device.UseRecordingTransport(1000);
        m_device.BeginChannels();
        // Channel 1 accepts SetValue and writes holding register 1.
        m_device.Add(1, ValueUInt16, DirectionBoth, Blob(1, 3, ModbusHoldingRegisters, 1));
        // The fifth Blob field is the stored value that a press without a value writes.
        m_device.Add(2, ValueBool, DirectionSendOnly, Blob(1, 1, ModbusCoils, 5, 1));
        m_device.Add(3, ValueBool, DirectionNeverSent, Blob(1, 1, ModbusCoils, 6));
        m_device.Add(4, ValueInt16, DirectionBoth, Blob(1, 3, ModbusInputRegisters, 7));
        m_device.Add(5, ValueFloat, DirectionBoth, Blob(1, 3, ModbusHoldingRegisters, 8));
        m_device.Add(6, ValueBool, DirectionBoth, Blob(1, 2, ModbusCoils, 9));
        m_device.EndChannels();
    }

    // The PDU of the write sent last (after MBAP header and unit).
    Bytes LastPdu() const { return Bytes(m_sent->sent.back().begin() + 7, m_sent->sent.back().end()); }

    // Sends the queue's head; replies to it with its echo so that the next one
    // may go.
    void SendHead()
    {
        // Sends whatever is at the head; with an empty queue there is nothing to echo.
        m_device.Update();
        if (m_sent->sent.empty())
            return;
        const Bytes& last = m_sent->sent.back();
        // Byte 6 is the unit; bytes 7 to 11 are the function, address and quantity, which form the
        // whole reply to a write-multiple request.
        Receive(m_device, TcpReply(static_cast<uint16_t>(last[0] << 8 | last[1]), last[6],
                                   Bytes(last.begin() + 7, last.begin() + 12)));
    }

    TestDevice<CModbusTCPDevice> m_device;
    CRecordingTransport* m_sent = nullptr;
};

TEST_F(ModbusWrites, SliderValueIsTruncatedIntoOneRegister)
{
    // 57.8 is truncated to 57, which is 0x39, and written as one register at address 1.
    CNerulanValue* value = CNerulanValue::NewFloat(57.8f);
    EXPECT_TRUE(m_device.SetValue(1, value));
    delete value;
    SendHead();
    EXPECT_EQ(LastPdu(), (Bytes{0x10, 0x00, 0x01, 0x00, 0x01, 0x02, 0x00, 0x39}));
}

TEST_F(ModbusWrites, PressWithoutValueWritesTheStoredValue)
{
    // With no value given, the press writes the stored 1 to coil 5.
    EXPECT_TRUE(m_device.Press(2, nullptr));
    SendHead();
    EXPECT_EQ(LastPdu(), (Bytes{0x0F, 0x00, 0x05, 0x00, 0x01, 0x01, 0x01}));
    // The send-only coil 5 forms no block; only the other channels are polled.
    EXPECT_EQ(m_device.Blocks().size(), 4u) << "the send-only coil is not polled";
}

TEST_F(ModbusWrites, WhatIsRefusedAndWhatSendsNothing)
{
    // No Update runs in this test, so QueuedRequests counts only what these calls queued.
    CNerulanValue* value = CNerulanValue::NewInt(1);
    EXPECT_FALSE(m_device.Press(3, value)) << "feedback-only channel";
    EXPECT_FALSE(m_device.Release(2, value)) << "action is press, not release";
    EXPECT_FALSE(m_device.SetValue(1, nullptr)) << "SetValue without a value";
    EXPECT_FALSE(m_device.SetValue(99, value)) << "no such channel";
    EXPECT_FALSE(m_device.Hold(2, 100));
    EXPECT_TRUE(m_device.SetValue(4, value)) << "input registers are read-only: accepted, nothing sent";
    EXPECT_TRUE(m_device.SetValue(5, value)) << "float channel: accepted, nothing sent";
    EXPECT_TRUE(m_device.Release(6, value));
    delete value;
    EXPECT_EQ(m_device.QueuedRequests(), 1) << "only the coil write of channel 6";
}

// --- Channel blobs
// --------------------------------------------------------------------------------

TEST(ModbusChannelBlob, FullShortAndOversizedForms)
{
    struct Case
    {
        Bytes blob;
        uint8_t unit, action, table;
        uint16_t address;
        int32_t value;
    };
    // The full form is eight bytes: unit, action, table, a little-endian address, one byte that is
    // skipped, and a little-endian value. Shorter blobs start at the table and leave missing
    // fields 0, so a single value byte still gives 0. A ninth byte rejects the whole blob and
    // leaves everything 0. 0xFFFF is read as 65535, not -1.
    const Case cases[] = {
        {{7, 3, 2, 0x34, 0x12, 0xEE, 0xFF, 0xFF}, 7, 3, 2, 0x1234, 0xFFFF},
        {{2, 0x34, 0x12, 0xEE, 0x05, 0x00, 0xAA}, 0, 0, 2, 0x1234, 5},
        {{4, 0x10, 0x00, 0xEE, 0x09, 0x00}, 0, 0, 4, 0x10, 9},
        {{4, 0x10, 0x00, 0xEE, 0x09}, 0, 0, 4, 0x10, 0},
        {{4, 0x10}, 0, 0, 4, 0, 0},
        {{4}, 0, 0, 4, 0, 0},
        {{}, 0, 0, 0, 0, 0},
        {{7, 3, 2, 0x34, 0x12, 0xEE, 0xFF, 0xFF, 0x00}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A new channel for each case, so fields from an earlier Load cannot leak into the next
        // case.
        CModbusChannel channel(1, ValueInt16, 1, 0);
        // An empty blob is passed as a null pointer with length 0.
        channel.Load(c.blob.empty() ? nullptr : c.blob.data(), static_cast<uint32_t>(c.blob.size()));
        EXPECT_EQ(channel.GetUnit(), c.unit) << c.blob.size();
        EXPECT_EQ(channel.GetAction(), c.action) << c.blob.size();
        EXPECT_EQ(channel.GetTable(), c.table) << c.blob.size();
        EXPECT_EQ(channel.GetRegister(), c.address) << c.blob.size();
        EXPECT_EQ(channel.m_value.load(), c.value) << c.blob.size();
    }
}
// --- Device table -----------------------------------------------------------------------------------

TEST(ModbusFactory, RowsCreateTheFiveDriversWithTheirPollPeriod)
{
    struct Case
    {
        uint32_t code;
        const char* host;
        uint16_t port;
        const char* text;
        uint32_t period;
        bool (*isDriver)(CAbstractDevice*);
    };
    // For TCP rows the text is the poll period; for serial rows the poll period is the last
    // comma-separated field; no text gives 0.
    const Case cases[] = {
        {0x21, "127.0.0.1", 1502, "250", 250,
         [](CAbstractDevice* d) { return !!dynamic_cast<CModbusTCPDevice*>(d); }},
        {0x34, "127.0.0.1", 1502, "100", 100,
         [](CAbstractDevice* d) { return !!dynamic_cast<CModbusASCIITcpDevice*>(d); }},
        {0x44, "127.0.0.1", 1502, nullptr, 0,
         [](CAbstractDevice* d) { return !!dynamic_cast<CModbusRTUTcpDevice*>(d); }},
        {0x33, nullptr, 7, "9600,8,n,300", 300,
         [](CAbstractDevice* d) { return !!dynamic_cast<CModbusASCIISerialDevice*>(d); }},
        {0x43, nullptr, 7, "19200,8,n,40", 40,
         [](CAbstractDevice* d) { return !!dynamic_cast<CModbusRTUSerialDevice*>(d); }},
    };
    for (const Case& c : cases)
    {
        // Create sets this flag to show whether the code was recognised.
        bool known = false;
        std::unique_ptr<CAbstractDevice> device(
            CDeviceFactory().Create(c.code, c.host, c.port, c.text, known));
        EXPECT_TRUE(known) << c.code;
        ASSERT_NE(device, nullptr) << c.code;
        EXPECT_TRUE(c.isDriver(device.get())) << c.code;
        // Every Modbus row reports kind -1.
        EXPECT_EQ(device->GetKind(), -1);
        auto* modbus = dynamic_cast<CAbstractModbusDevice*>(device.get());
        ASSERT_NE(modbus, nullptr);
        EXPECT_EQ(modbus->GetPollPeriod(), c.period) << c.code;
    }
}
} // namespace
