#pragma once
#include <algorithm>
#include <cstdint>

#include "common/InStream.h"

// Hands a receive of any size to a stream that refuses what does not fit (CInStream::Refuse), in
// pieces of at most `piece` bytes (at least 1) and never more than the stream's room, calling
// `take` after each so that the driver's reader takes what is whole, and drops junk, before the
// next piece goes in. A reader that keeps at most capacity - piece bytes never has a byte refused.
// A stream its reader left full is emptied, so a long receive still goes on.
//
// Use in a driver (transport thread, OnReceive):
//
//     std::string line;
//     auto takeLines = [&]()
//     {
//         while (m_lines.Next(m_in, line))
//             OnLine(line);
//     };
//     FeedInPieces(m_in, bytes, length, kPiece, takeLines);
template <class Take>
void FeedInPieces(CInStream& stream, const uint8_t* bytes, uint32_t length, uint32_t piece, Take&& take)
{
    if (!bytes || stream.Capacity() <= 0)
        return;
    piece = std::max<uint32_t>(piece, 1);
    while (length > 0)
    {
        const auto room = static_cast<uint32_t>(stream.Capacity() - stream.Pending());
        if (room == 0)
        {
            stream.Reset();
            continue;
        }
        const uint32_t n = std::min({length, piece, room});
        stream.Append(bytes, static_cast<int32_t>(n));
        bytes += n;
        length -= n;
        take();
    }
}
