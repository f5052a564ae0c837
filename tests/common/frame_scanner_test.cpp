// The frame scanner from byte tables, with a small codec of the usual shape: a start byte 0xAA,
// a length byte counting the whole frame, the payload, and an 8-bit sum of everything before it.
#include "common/FrameScanner.h"
#include "common/InStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

class CSumCodec : public CAbstractFrameCodec
{
public:
    static constexpr int32_t kMax = 8;
    FrameVerdict Check(const uint8_t* bytes, int32_t available) const override
    {
        if (bytes[0] != 0xAA)
            return FrameVerdict::None();
        if (available < 2)
            return FrameVerdict::More();
        int32_t length = bytes[1];
        if (length < 3)
            return FrameVerdict::None();
        // A length beyond the largest frame is read as "more": the scanner must give up on it.
        if (available < length)
            return FrameVerdict::More();
        uint8_t sum = 0;
        for (int32_t i = 0; i < length - 1; ++i)
            sum = static_cast<uint8_t>(sum + bytes[i]);
        return sum == bytes[length - 1] ? FrameVerdict::Whole(length) : FrameVerdict::None();
    }
    int32_t MaxFrameLength() const override { return kMax; }
};

// A frame of the codec around the payload.
Bytes Frame(const Bytes& payload)
{
    Bytes frame = {0xAA, static_cast<uint8_t>(payload.size() + 3)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    uint8_t sum = 0;
    for (uint8_t b : frame)
        sum = static_cast<uint8_t>(sum + b);
    frame.push_back(sum);
    return frame;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct ScanCase
{
    const char* name;
    std::vector<Bytes> chunks;
    std::vector<Bytes> frames;
    int32_t pendingAfter;
};

TEST(FrameScanner, Table)
{
    const Bytes a = Frame({1, 2});
    const Bytes b = Frame({3});
    const std::vector<ScanCase> cases = {
        {"two frames in one chunk", {Join({a, b})}, {a, b}, 0},
        {"junk before a frame", {Join({{0x00, 0x13, 0x55}, a})}, {a}, 0},
        {"frame split byte by byte", {{a[0]}, {a[1]}, {a[2]}, {a[3]}, {a[4]}}, {a}, 0},
        {"bad sum: the start byte is junk, the next frame is found",
         {Join({{0xAA, 0x04, 0x01, 0x00}, b})},
         {b},
         0},
        {"unfinished frame kept", {{0x01, 0xAA, 0x05, 0x01}}, {}, 3},
        // A start byte whose length promises more than the largest frame: once more than that
        // follows it with no frame, it is dropped and the frame behind it is found.
        {"false start with a huge length", {{0xAA, 0xF0}, {0, 0, 0, 0}, Join({{0, 0, 0}, a})}, {a}, 0},
        {"false start waits while it could still be a frame", {{0xAA, 0xF0, 0, 0, 0, 0, 0, 0}}, {}, 8},
        // Junk start bytes whose length bytes promise long frames hold the frame behind them
        // only until the largest frame has passed.
        {"junk start bytes ahead of frames", {Join({{0xAA, 0xAA}, b}), b}, {b, b}, 0},
        // A false start claiming a long frame does not hold a whole frame behind it: the frame is
        // handed out at once, the false start dropped with it.
        {"false start, then a whole frame", {Join({{0xAA, 0x0A, 0x00}, a})}, {a}, 0},
        {"false start, frame completed later",
         {Join({{0xAA, 0x0A}, {a[0], a[1]}}), {a[2], a[3], a[4]}},
         {a},
         0},
        {"false start before every frame", {Join({{0xAA, 0x0A}, a, {0xAA, 0x0B}, b})}, {a, b}, 0},
        // With nothing whole behind it the first incomplete start is kept, not a later one.
        {"two incomplete starts: the first is kept", {{0x01, 0xAA, 0x0A, 0x00, 0xAA, 0x05}}, {}, 5},
        {"frame, then an incomplete start kept", {Join({a, {0xAA, 0x06, 0x01}})}, {a}, 3},
    };
    for (const ScanCase& c : cases)
    {
        CSumCodec codec;
        CFrameScanner scanner(codec);
        CInStream stream(CInStream::Refuse, 64);
        std::vector<Bytes> frames;
        for (const Bytes& chunk : c.chunks)
        {
            stream.Append(chunk.data(), static_cast<int32_t>(chunk.size()));
            const uint8_t* frame = nullptr;
            int32_t length = 0;
            while (scanner.Next(stream, frame, length))
                frames.emplace_back(frame, frame + length);
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(stream.Pending(), c.pendingAfter) << c.name;
    }
}

// A framing without a check waits at its first incomplete start: a whole "frame" behind it may be
// a piece of its own body.
class CWaitingCodec : public CSumCodec
{
public:
    bool WaitsAtIncompleteStart() const override { return true; }
};

TEST(FrameScanner, AFramingWithoutCheckWaitsAtTheFirstStart)
{
    CWaitingCodec codec;
    CFrameScanner scanner(codec);
    CInStream stream(CInStream::Refuse, 64);
    const Bytes a = Frame({1, 2});
    const Bytes held = Join({{0x00, 0xAA, 0x0A, 0x00}, a});
    stream.Append(held.data(), static_cast<int32_t>(held.size()));
    const uint8_t* frame = nullptr;
    int32_t length = 0;
    EXPECT_FALSE(scanner.Next(stream, frame, length));
    EXPECT_EQ(stream.Pending(), static_cast<int32_t>(held.size()) - 1);
    // Once more than the largest frame lies behind the start, it is junk and the frame is found.
    const Bytes more = {0x00};
    stream.Append(more.data(), 1);
    ASSERT_TRUE(scanner.Next(stream, frame, length));
    EXPECT_EQ(Bytes(frame, frame + length), a);
}

// The sum codec with room for long frames, counting the positions it is asked about.
class CCountingCodec : public CSumCodec
{
public:
    FrameVerdict Check(const uint8_t* bytes, int32_t available) const override
    {
        ++checks;
        return CSumCodec::Check(bytes, available);
    }
    int32_t MaxFrameLength() const override { return 250; }
    mutable int32_t checks = 0;
};

// Behind a kept start, bytes arriving one at a time are each judged about once: judged again on
// every receive, a 64 KB frame arriving in pieces costs the receiving thread its square.
TEST(FrameScanner, BytesBehindAKeptStartAreJudgedOnce)
{
    CCountingCodec codec;
    CFrameScanner scanner(codec);
    CInStream stream(CInStream::Refuse, 512);
    const uint8_t start[2] = {0xAA, 0xF0};
    stream.Append(start, 2);
    const uint8_t* frame = nullptr;
    int32_t length = 0;
    constexpr int32_t kBytes = 200;
    for (int32_t i = 0; i < kBytes; ++i)
    {
        const uint8_t junk = static_cast<uint8_t>(i % 0x55);
        stream.Append(&junk, 1);
        EXPECT_FALSE(scanner.Next(stream, frame, length));
    }
    EXPECT_EQ(stream.Pending(), 2 + kBytes);
    EXPECT_LE(codec.checks, 3 * kBytes);
    // The frame that follows is still found.
    const Bytes a = Frame({1, 2});
    stream.Append(a.data(), static_cast<int32_t>(a.size()));
    ASSERT_TRUE(scanner.Next(stream, frame, length));
    EXPECT_EQ(Bytes(frame, frame + length), a);
}

// What the scanner knows of the bytes behind a kept start holds only while the stream has not
// moved: a stream emptied and refilled is searched from its start again.
TEST(FrameScanner, AnEmptiedStreamIsSearchedAgain)
{
    CSumCodec codec;
    CFrameScanner scanner(codec);
    CInStream stream(CInStream::Refuse, 64);
    const uint8_t* frame = nullptr;
    int32_t length = 0;
    const Bytes first = {0xAA, 0x0A, 0x00, 0x00, 0x00};
    stream.Append(first.data(), static_cast<int32_t>(first.size()));
    EXPECT_FALSE(scanner.Next(stream, frame, length));
    stream.Reset();
    const Bytes a = Frame({1, 2});
    const Bytes again = Join({{0xAA, 0x0A}, a});
    stream.Append(again.data(), static_cast<int32_t>(again.size()));
    ASSERT_TRUE(scanner.Next(stream, frame, length));
    EXPECT_EQ(Bytes(frame, frame + length), a);
}

// A codec that claims more bytes than it was shown must not make the scanner read past the stream.
class CLyingCodec : public CAbstractFrameCodec
{
public:
    FrameVerdict Check(const uint8_t*, int32_t available) const override
    {
        return FrameVerdict::Whole(available + 5);
    }
    int32_t MaxFrameLength() const override { return 4; }
};

TEST(FrameScanner, AFrameLongerThanTheBytesIsJunk)
{
    CLyingCodec codec;
    CFrameScanner scanner(codec);
    CInStream stream(CInStream::Refuse, 16);
    stream.Append("abc", 3);
    const uint8_t* frame = nullptr;
    int32_t length = 0;
    EXPECT_FALSE(scanner.Next(stream, frame, length));
    EXPECT_EQ(stream.Pending(), 0);
}

std::vector<Bytes> FramesOfBlock(const Bytes& block)
{
    CSumCodec codec;
    std::vector<Bytes> frames;
    CFrameScanner::ForEachFrame(
        codec, block.empty() ? nullptr : block.data(), static_cast<int32_t>(block.size()),
        [&](const uint8_t* frame, int32_t length) { frames.emplace_back(frame, frame + length); });
    return frames;
}

// A block that stands alone (a datagram) gives every whole frame in it, the way a stream would;
// a start its end cuts short is dropped.
TEST(FrameScanner, EveryFrameOfABlock)
{
    const Bytes a = Frame({1, 2});
    const Bytes b = Frame({3});
    const struct
    {
        const char* name;
        Bytes block;
        std::vector<Bytes> frames;
    } cases[] = {
        {"junk, a frame, a false start, a frame", Join({{0x00, 0x13}, a, {0xAA, 0x0A}, b}), {a, b}},
        {"a bad sum between frames", Join({a, {0xAA, 0x04, 0x01, 0x00}, b}), {a, b}},
        {"a frame cut short by the block's end", Join({a, Bytes(b.begin(), b.end() - 1)}), {a}},
        {"junk only", {0x01, 0x02, 0x03}, {}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FramesOfBlock(c.block), c.frames) << c.name;
}
} // namespace
