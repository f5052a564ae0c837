#pragma once
// The frame scanner's next step checked against a scanner that remembers nothing: over a copy of
// the same bytes it must take the same step. What the scanner keeps of earlier searches (the
// positions behind a kept start that start no frame) may only spare it work; a codec whose
// "no frame here" changed with more bytes would show here.
#include <cstdint>
#include <cstdlib>

#include "common/FrameScanner.h"
#include "common/InStream.h"

inline bool NextAsAFreshScan(const CAbstractFrameCodec& codec, CFrameScanner& scanner, CInStream& stream,
                             const uint8_t*& frame, int32_t& length)
{
    CFrameScanner fresh(codec);
    CInStream copy(CInStream::Refuse, stream.Pending() > 0 ? stream.Pending() : 1);
    copy.Append(stream.ReadPos(), stream.Pending());
    const uint8_t* copyStart = copy.ReadPos();
    const uint8_t* freshFrame = nullptr;
    int32_t freshLength = 0;
    const bool freshFound = fresh.Next(copy, freshFrame, freshLength);
    const uint8_t* start = stream.ReadPos();
    const bool found = scanner.Next(stream, frame, length);
    if (found != freshFound || stream.Pending() != copy.Pending() ||
        (found && (length != freshLength || frame - start != freshFrame - copyStart)))
        abort();
    return found;
}
