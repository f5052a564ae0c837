#include "common/FrameScanner.h"

#include "common/InStream.h"

bool CFrameScanner::Next(CInStream& stream, const uint8_t*& frame, int32_t& length)
{
    const uint8_t* bytes = stream.ReadPos();
    const int32_t pending = stream.Pending();
    const int32_t largest = m_codec.MaxFrameLength();
    const bool waits = m_codec.WaitsAtIncompleteStart();
    int32_t kept = pending; // the first start still waiting for its bytes, if any
    for (int32_t start = 0; start < pending; ++start)
    {
        const int32_t available = pending - start;
        const FrameVerdict verdict = m_codec.Check(bytes + start, available);
        if (verdict.kind == FrameVerdict::Frame && verdict.length > 0 && verdict.length <= available)
        {
            frame = bytes + start;
            length = verdict.length;
            stream.Skip(start + verdict.length);
            return true;
        }
        // A frame length the codec could not have seen is a fault of the codec: treat it as junk
        // rather than read beyond the stream. A start with more than the largest frame behind it
        // is junk as well.
        if (verdict.kind == FrameVerdict::NeedMore && available <= largest && kept == pending)
        {
            kept = start;
            if (waits)
                break;
        }
    }
    stream.Skip(kept);
    return false;
}
