#pragma once
#include <cstdint>
#include <functional>

class CInStream;

// What a protocol's codec says about the bytes at one position of a receive stream.
struct FrameVerdict
{
    enum Kind : uint8_t
    {
        NeedMore = 0, // this may be the start of a frame whose bytes have not all arrived
        NotHere = 1,  // no frame starts at this byte
        Frame = 2,    // a whole, valid frame of `length` bytes starts here
    };
    Kind kind = NotHere;
    int32_t length = 0;

    static FrameVerdict More() { return {NeedMore, 0}; }
    static FrameVerdict None() { return {NotHere, 0}; }
    static FrameVerdict Whole(int32_t length) { return {Frame, length}; }
};

// A protocol's framing, as the scanner asks it. Codecs depend on common/ only and are tested from
// byte tables.
class CAbstractFrameCodec
{
public:
    virtual ~CAbstractFrameCodec() = default;
    // Judges the `available` bytes at `bytes` (at least 1) as the start of a frame. Must read no
    // byte at or beyond bytes[available]; a Frame's length must be 1 to `available`.
    virtual FrameVerdict Check(const uint8_t* bytes, int32_t available) const = 0;
    // The longest frame the protocol has: a start byte followed by more than this many bytes
    // without forming a frame is taken for junk.
    virtual int32_t MaxFrameLength() const = 0;
    // True for a framing whose frames carry no check: a whole "frame" found behind a start that is
    // still waiting for its bytes may be a piece of that start's own body, so the scanner waits at
    // the first start instead of searching on.
    virtual bool WaitsAtIncompleteStart() const { return false; }
};

// Finds whole frames in a receive stream for a binary protocol, passing over junk.
//
// From the read position, each byte is offered to the codec as a frame start. Bytes the codec
// calls NotHere are dropped. A NeedMore does not stop the search: a false start (a noise byte that
// looks like a start, with a long claimed length) must not hold a whole frame that follows it, so
// the first whole frame anywhere behind it is handed out, and the false start and the junk before
// the frame are consumed with it. Only when nothing whole follows is the first incomplete start
// kept, to wait for more bytes; and it is kept only until more than the largest frame is
// buffered from it on: then it is junk too (a start whose length never completes cannot stall
// the link). A codec whose frames carry no check waits at the first incomplete start instead
// (WaitsAtIncompleteStart).
//
// Use in a driver (transport thread, OnReceive):
//
//     // members: CMyCodec m_codec; CFrameScanner m_scanner{m_codec};
//     //          CInStream m_in{CInStream::Refuse, 2 * kMaxFrame};
//     m_in.Append(bytes, static_cast<int32_t>(length));
//     const uint8_t* frame; int32_t n;
//     while (m_scanner.Next(m_in, frame, n))
//         OnFrame(frame, n);  // the bytes stay valid until the next Append
//
// The stream's capacity must exceed MaxFrameLength(), else a frame never fits. No lock: the
// thread that appends is the one that scans. A codec's NotHere must hold whatever bytes follow:
// the scanner does not ask again about a position behind a kept start that was judged NotHere.
class CFrameScanner
{
public:
    explicit CFrameScanner(const CAbstractFrameCodec& codec) : m_codec(codec) {}

    // True with the next frame's bytes (pointing into the stream) and length; false when no whole
    // frame is buffered (junk seen so far is consumed, a possible frame start is kept).
    bool Next(CInStream& stream, const uint8_t*& frame, int32_t& length);

    // Every whole frame of a block that stands alone (a datagram, or one message of it), in
    // order, found as Next finds them in a stream; a start still waiting for bytes at the block's
    // end is dropped with it. The frame's bytes are valid during the call only.
    using FrameHandler = std::function<void(const uint8_t* frame, int32_t length)>;
    static void ForEachFrame(const CAbstractFrameCodec& codec, const uint8_t* bytes, int32_t size,
                             const FrameHandler& onFrame);

private:
    // How many positions from the kept start on were judged last time to start no frame (its
    // own counted), when the stream has not moved since; else 0. A start that is no frame stays
    // none with more bytes, so each byte behind a kept start is judged once, not once a receive.
    int32_t KnownClosed(const CInStream& stream) const;
    void Remember(const CInStream& stream, int32_t closed);

    const CAbstractFrameCodec& m_codec;
    const CInStream* m_stream = nullptr;
    uint64_t m_keptAt = 0; // the kept start's place in the stream (CInStream::Taken)
    int32_t m_closed = 0;
};
