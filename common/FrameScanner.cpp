#include "common/FrameScanner.h"

#include "common/InStream.h"

bool CFrameScanner::Next(CInStream& stream, const uint8_t*& frame, int32_t& length)
{
    const uint8_t* bytes = stream.ReadPos();
    const int32_t pending = stream.Pending();
    const int32_t largest = m_codec.MaxFrameLength();
    const int32_t known = KnownClosed(stream);
    m_stream = nullptr;
    int32_t kept = pending; // the first start still waiting for its bytes, if any
    int32_t closed = 0;     // behind the kept start, no position before this starts a frame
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
        // is junk as well, and stays junk whatever follows.
        const bool open = verdict.kind == FrameVerdict::NeedMore && available <= largest;
        if (!open)
        {
            if (start == closed)
                closed = start + 1;
            continue;
        }
        if (kept < pending)
            continue; // a later incomplete start: judged again with more bytes
        kept = start;
        closed = start + 1;
        if (m_codec.WaitsAtIncompleteStart())
            break;
        // The start kept last time: the positions behind it judged then start no frame now either.
        if (start == 0 && known > closed && known <= pending)
        {
            closed = known;
            start = known - 1;
        }
    }
    stream.Skip(kept);
    if (kept < pending)
        Remember(stream, closed - kept);
    return false;
}

int32_t CFrameScanner::KnownClosed(const CInStream& stream) const
{
    return m_stream == &stream && m_keptAt == stream.Taken() ? m_closed : 0;
}

void CFrameScanner::Remember(const CInStream& stream, int32_t closed)
{
    m_stream = &stream;
    m_keptAt = stream.Taken();
    m_closed = closed;
}

void CFrameScanner::ForEachFrame(const CAbstractFrameCodec& codec, const uint8_t* bytes, int32_t size,
                                 const FrameHandler& onFrame)
{
    if (!bytes || size <= 0)
        return;
    // A scanner and a stream of the block's own: nothing of another block is remembered.
    CInStream block(CInStream::Refuse, size);
    block.Append(bytes, size);
    CFrameScanner scanner(codec);
    const uint8_t* frame = nullptr;
    int32_t length = 0;
    while (scanner.Next(block, frame, length))
        onFrame(frame, length);
}
