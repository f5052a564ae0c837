/*
 * Recognises and writes the Axico interface's byte formats. Check tells the frame scanner whether
 * the buffered bytes start a whole frame, need more bytes or start none; Classify then names a
 * whole frame and takes the address and command out of status frames; WriteCommand builds the
 * outgoing "S05" lines. Status frames start with 'P', carry their length in the second byte and
 * hold one or two copies of an 8-bit checksum; the other messages are fixed texts ending in a
 * carriage return.
 */
#include "devices/controllers/axico/AxicoCodec.h"

#include <cstdio>
#include <cstring>

#include "common/Checksums.h"

namespace
{
struct Text
{
    const char* bytes;
    uint8_t kind;
};
const Text kTexts[] = {
    {"AC102\r", AxicoMessage::Greeting}, {"E\r", AxicoMessage::ModeRequest}, {"O\r", AxicoMessage::Ready},
    {"C\r", AxicoMessage::Closed},       {"S\r", AxicoMessage::Stop},
};
constexpr uint8_t kStatusStart = 'P';
constexpr int32_t kLeastLength = 5;
constexpr int32_t kExtendedLength = 6;
} // namespace

uint8_t CAxicoCodec::StatusChecksum(const uint8_t* frame)
{
    // An extended frame counts one more.
    const int32_t extended = frame[1] >= kExtendedLength ? 1 : 0;
    // Covers bytes 2 to 5, the address and the command, so the frame must have at least 6 bytes;
    // Check calls this only once l + 2 bytes, at least 7, are present.
    return static_cast<uint8_t>(AxicoSum8(frame + 2, 4) + extended);
}

FrameVerdict CAxicoCodec::Check(const uint8_t* bytes, int32_t available) const
{
    if (bytes[0] == kStatusStart)
    {
        if (available < 2)
            return FrameVerdict::More();
        const int32_t l = bytes[1];
        if (l < kLeastLength)
            return FrameVerdict::None();
        // With length byte l the frame is l + 2 bytes and its checksum sits at index l + 1: l = 5
        // gives a 7-byte frame checked at index 6.
        if (available < l + 2)
            return FrameVerdict::More();
        const uint8_t sum = StatusChecksum(bytes);
        if (bytes[l + 1] != sum)
            return FrameVerdict::None();
        if (l >= kExtendedLength)
        {
            // The copy sits at index 12 for l up to 12 and at 11 beyond; l = 6 makes an 8-byte
            // frame, which puts index 12 outside it, so the frame is refused.
            const int32_t second = l <= 12 ? 12 : 11;
            // The second checksum must lie within the frame.
            if (second >= l + 2 || (l <= 12 && bytes[6] == 0) || bytes[second] != sum)
                return FrameVerdict::None();
        }
        return FrameVerdict::Whole(l + 2);
    }
    for (const Text& text : kTexts)
    {
        const auto length = static_cast<int32_t>(std::strlen(text.bytes));
        const int32_t n = available < length ? available : length;
        if (std::memcmp(bytes, text.bytes, static_cast<size_t>(n)) != 0)
            continue;
        // A buffer holding only the start of a text, such as "AC1", asks for more bytes.
        return n == length ? FrameVerdict::Whole(length) : FrameVerdict::More();
    }
    return FrameVerdict::None();
}

AxicoMessage CAxicoCodec::Classify(const uint8_t* frame, int32_t length)
{
    AxicoMessage message;
    if (length >= kLeastLength + 2 && frame[0] == kStatusStart)
    {
        message.kind = frame[1] >= kExtendedLength ? AxicoMessage::ExtendedStatus : AxicoMessage::Status;
        std::memcpy(message.address, frame + 2, 3);
        message.command = frame[5];
        return message;
    }
    for (const Text& text : kTexts)
    {
        if (static_cast<size_t>(length) == std::strlen(text.bytes) &&
            std::memcmp(frame, text.bytes, static_cast<size_t>(length)) == 0)
            message.kind = text.kind;
    }
    return message;
}

std::string CAxicoCodec::WriteCommand(const uint8_t address[3], uint8_t command)
{
    const uint8_t summed[4] = {address[0], address[1], address[2], command};
    const uint8_t sum = AxicoSum8(summed, sizeof summed);
    char text[16];
    // Fourteen characters: S05, five two-digit hex bytes and a carriage return.
    std::snprintf(text, sizeof text, "S05%02X%02X%02X%02X%02X\r", address[0], address[1], address[2], command,
                  sum);
    return text;
}
