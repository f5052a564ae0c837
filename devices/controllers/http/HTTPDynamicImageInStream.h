#pragma once
#include <cstdint>

#include "common/InStream.h"

// Splits a camera's stream of JPEG pictures by their start-of-image marks (FF D8): a picture runs
// from one mark to the byte before the next, so each is handed on when the next one begins (the
// part boundary and head after a picture ride along at its end, which decoders ignore).
//
// It starts at 64 KB and grows as a picture needs, up to the largest picture the image decoder
// takes (32 MB) plus one block: a picture is only whole once the next one's start is in, and a
// 1024x768 camera sends about 130 KB a picture. A picture larger than that is dropped whole (and
// its start forgotten); the stream goes on at the next start. Blocks are added at most kBlock
// bytes at a time, the frames taken after each, so that a picture of the largest size is whole
// before the stream is full.
//
//     stream.Add(bytes, n);               // n <= kBlock
//     const uint8_t* frame; int32_t length;
//     while (stream.NextFrame(frame, length))
//         show(frame, length);            // valid until the next Add
class CHTTPDynamicImageInStream : public CInStream
{
public:
    static constexpr int32_t kCapacity = 65536;
    static constexpr int32_t kBlock = kCapacity;
    // The largest picture kept (the image decoder's ceiling for encoded bytes).
    static constexpr int32_t kMaxPicture = 32 * 1024 * 1024;
    static constexpr int32_t kMaxStream = kMaxPicture + kBlock;

    CHTTPDynamicImageInStream() : CInStream(KeepNewest, kCapacity) {}

    // Empties the stream and forgets the start.
    void Clear();
    void Add(const uint8_t* bytes, int32_t length);
    // The next whole picture; false when none is whole yet.
    bool NextFrame(const uint8_t*& frame, int32_t& length);
    bool StartFound() const { return m_startFound != 0; }
    // Whether bytes were dropped for room since the last Clear (what is kept is no whole body).
    bool Overflowed() const { return m_overflowed != 0; }

private:
    // Room for `needed` bytes: the buffer doubles (at least to `needed`, at most to kMaxStream),
    // the pending bytes kept.
    void Grow(int32_t needed);

    uint8_t m_startFound = 0;
    uint8_t m_overflowed = 0;
    // How far past the start the next start was looked for already (a picture comes in many
    // blocks; each is searched once).
    int32_t m_searched = 1;
};
