/*
 * Builds and parses EPSNET datagrams. Each datagram is a header (sequence low byte first, two
 * fixed bytes, then the length of what follows, high byte first) and then frames. The writers
 * build one connect frame or one variable frame carrying a read, byte-write or bit-write request.
 * ParseDatagram finds headers, cuts each at its declared length, and lets the frame codec's Check
 * split that span into single, fixed or variable frames, which ReadFrame turns into fields tagged
 * with the header's sequence.
 */
#include "devices/buses/epsnet/EpsnetCodec.h"

#include "common/Checksums.h"

namespace
{
constexpr uint8_t kEnd = 0x16;
constexpr uint8_t kControl = 0x00;

// Clears `out` first, so every writer starts a fresh datagram; the two zero length bytes are
// patched by FinishLength once the frame is complete.
void PutHeader(std::vector<uint8_t>& out, uint16_t wire)
{
    out.clear();
    out.push_back(static_cast<uint8_t>(wire));
    out.push_back(static_cast<uint8_t>(wire >> 8));
    out.push_back(0x02);
    out.push_back(0x00);
    out.push_back(0x00); // frame length, filled in when the frame is complete
    out.push_back(0x00);
}

// Counts every byte after the header. Example: a connect frame is kind, three fields, sum and end,
// 6 bytes, so out[4] is 0 and out[5] is 6.
void FinishLength(std::vector<uint8_t>& out)
{
    const size_t frame = out.size() - CEpsnetCodec::kHeaderLength;
    out[4] = static_cast<uint8_t>(frame >> 8);
    out[5] = static_cast<uint8_t>(frame);
}

// The fields of a whole frame as the frame codec found it.
EpsnetFrame ReadFrame(uint16_t sequence, const uint8_t* bytes)
{
    // Needs a frame Check accepted. For a variable frame, l counts control, station and data, so
    // data runs from byte 6 up to byte l+4, leaving out the sum and end. Example: l is 8, data is
    // bytes 6 to 11.
    EpsnetFrame frame;
    frame.sequence = sequence;
    frame.kind = bytes[0];
    if (frame.kind == EpsnetFrame::Fixed)
    {
        frame.fixed[0] = bytes[1];
        frame.fixed[1] = bytes[2];
        frame.fixed[2] = bytes[3];
    }
    else if (frame.kind == EpsnetFrame::Variable)
    {
        const size_t l = bytes[1];
        frame.control = bytes[4];
        frame.station = bytes[5];
        frame.data.assign(bytes + 6, bytes + 4 + l);
    }
    return frame;
}
} // namespace

FrameVerdict CEpsnetFrameCodec::Check(const uint8_t* bytes, int32_t available) const
{
    switch (bytes[0])
    {
    case EpsnetFrame::Single:
        return FrameVerdict::Whole(1);
    case EpsnetFrame::Fixed:
        // A fixed frame is kind, three fields, their sum at byte 4 and the end byte: 6 bytes.
        if (available < 6)
            return FrameVerdict::More();
        return bytes[4] == ByteSum8(bytes + 1, 3) ? FrameVerdict::Whole(6) : FrameVerdict::None();
    case EpsnetFrame::Variable:
    {
        if (available < 4)
            return FrameVerdict::More();
        const int32_t l = bytes[1];
        // Control, station and at least one data byte.
        if (bytes[3] != EpsnetFrame::Variable || bytes[2] != bytes[1] || l < 3)
            return FrameVerdict::None();
        // Four leading bytes, l body bytes, sum and end. Example: l is 8, so 14 bytes are needed.
        if (available < l + 6)
            return FrameVerdict::More();
        return bytes[l + 4] == ByteSum8(bytes + 4, static_cast<size_t>(l)) ? FrameVerdict::Whole(l + 6)
                                                                           : FrameVerdict::None();
    }
    default:
        return FrameVerdict::None();
    }
}

// Wraps within 12 bits and skips 0, so 0 can mean no request. Example: 4095 gives 4096 & 0x0FFF,
// which is 0, so 1 is returned.
uint16_t CEpsnetCodec::NextSequence(uint16_t number)
{
    uint16_t next = static_cast<uint16_t>((number + 1) & 0x0FFF);
    return next == 0 ? 1 : next;
}

void CEpsnetCodec::WriteConnect(std::vector<uint8_t>& out, uint16_t wire, uint8_t station)
{
    PutHeader(out, wire);
    const uint8_t fields[3] = {kControl, station, 0x69};
    out.push_back(EpsnetFrame::Fixed);
    out.insert(out.end(), fields, fields + 3);
    out.push_back(ByteSum8(fields, 3));
    out.push_back(kEnd);
    FinishLength(out);
}

void CEpsnetCodec::WriteVariable(std::vector<uint8_t>& out, uint16_t wire, uint8_t station,
                                 const uint8_t* data, size_t count)
{
    PutHeader(out, wire);
    // l is one byte, so count must stay at most 253. Example: a read request has 6 data bytes, l
    // is 8, and the frame is 14 bytes.
    const auto l = static_cast<uint8_t>(2 + count);
    out.push_back(EpsnetFrame::Variable);
    out.push_back(l);
    out.push_back(l);
    out.push_back(EpsnetFrame::Variable);
    const size_t body = out.size();
    out.push_back(kControl);
    out.push_back(station);
    out.insert(out.end(), data, data + count);
    // The sum covers control, station and data, the same l bytes Check sums.
    out.push_back(ByteSum8(out.data() + body, out.size() - body));
    out.push_back(kEnd);
    FinishLength(out);
}

void CEpsnetCodec::WriteRead(std::vector<uint8_t>& out, uint16_t wire, uint8_t station, uint8_t area,
                             uint16_t address, uint8_t length)
{
    // Two command bytes, the area, the address low byte first, then the number of bytes to read.
    const uint8_t data[6] = {
        0x6C, 0x0B, area, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), length};
    WriteVariable(out, wire, station, data, sizeof data);
}

void CEpsnetCodec::WriteBytes(std::vector<uint8_t>& out, uint16_t wire, uint8_t station, uint8_t area,
                              uint16_t address, const uint8_t* value, uint8_t count)
{
    // The same layout as a read, then the count value bytes themselves.
    std::vector<uint8_t> data = {
        0x63, 0x0C, area, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), count};
    data.insert(data.end(), value, value + count);
    WriteVariable(out, wire, station, data.data(), data.size());
}

void CEpsnetCodec::WriteBit(std::vector<uint8_t>& out, uint16_t wire, uint8_t station, uint8_t area,
                            uint16_t address, uint8_t bit, bool on)
{
    // The bit number with 0x80 added to switch it on. Example: bit 3 on gives 0x83, off gives
    // 0x03.
    const uint8_t data[6] = {0x63,
                             0x10,
                             area,
                             static_cast<uint8_t>(address),
                             static_cast<uint8_t>(address >> 8),
                             static_cast<uint8_t>(bit + (on ? 0x80 : 0))};
    WriteVariable(out, wire, station, data, sizeof data);
}

// The sequence's high byte must be at least 0xF0, followed by the two fixed bytes PutHeader
// writes.
bool CEpsnetCodec::IsHeader(const uint8_t* bytes, size_t available)
{
    return available >= kHeaderLength && bytes[1] >= 0xF0 && bytes[2] == 0x02 && bytes[3] == 0x00;
}

void CEpsnetCodec::ParseDatagram(const uint8_t* data, size_t size, std::vector<EpsnetFrame>& frames)
{
    if (!data)
        return;
    const CEpsnetFrameCodec codec;
    size_t at = 0;
    while (at < size)
    {
        // Bytes that do not start a header are skipped one by one.
        if (!IsHeader(data + at, size - at))
        {
            ++at;
            continue;
        }
        const uint16_t sequence = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
        const size_t declared = static_cast<size_t>(data[at + 4] << 8 | data[at + 5]);
        const size_t begin = at + kHeaderLength;
        // A declared length past the datagram's end is cut to what remains. Example: 20 bytes,
        // header at 0, declared 30: end is 20.
        const size_t end = begin + (declared < size - begin ? declared : size - begin);
        CFrameScanner::ForEachFrame(codec, data + begin, static_cast<int32_t>(end - begin),
                                    [&](const uint8_t* bytes, int32_t)
                                    { frames.push_back(ReadFrame(sequence, bytes)); });
        // The next search starts after the frames, so trailing bytes are scanned for another
        // header.
        at = end;
    }
}
