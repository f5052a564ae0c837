// The response reader and the camera-stream splitter from byte tables: the same pieces come out
// however the bytes are cut into blocks.
#include "devices/controllers/http/HTTPDynamicImageInStream.h"
#include "devices/controllers/http/HttpResponseReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using State = CHttpResponseReader::State;

// One call the reader made on the sink, kept as a value: the part number, a copy of the bytes and
// the content type from the fields. Equality compares all three, so comparing vectors checks order
// and type as well as bytes. In the cases below, 0 is a whole body or a multipart part, 1 a
// chunk's bytes and 2 the end of a chunked body.
struct Out
{
    uint8_t part;
    std::string bytes;
    uint16_t type;
    bool operator==(const Out& other) const
    {
        return part == other.part && bytes == other.bytes && type == other.type;
    }
};

class CListSink : public CHttpResponseSink
{
public:
    std::vector<Out> out;
    void OnResponseBody(uint8_t part, const uint8_t* bytes, uint32_t length,
                        const HttpResponseFields& fields) override
    {
        // A null pointer is stored as an empty string, so a call that carries no bytes is still
        // recorded and compares equal to "".
        out.push_back(Out{part, bytes ? std::string(reinterpret_cast<const char*>(bytes), length) : "",
                          fields.contentType});
    }
};

// Feeds the bytes in blocks of `block` (0: all at once); the pieces of part 1 are joined, since a
// chunk may come in several.
State FeedAll(const std::string& bytes, size_t block, std::vector<Out>& out, int32_t capacity = 65536)
{
    // The capacity is the reader's buffer size; with the default of 65536, a Content-Length of
    // 70000 cannot be held and the reader fails.
    CHttpResponseReader reader(capacity);
    CListSink sink;
    reader.Begin();
    State state = State::Head;
    // A block of 0 means one Feed with every byte.
    if (block == 0)
        block = bytes.size();
    // Only the state from the last Feed is kept. The last block is cut to what remains: 10 bytes
    // in blocks of 3 are fed as 3, 3, 3 and 1.
    for (size_t at = 0; at < bytes.size(); at += block)
        state = reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                            static_cast<uint32_t>(std::min(block, bytes.size() - at)), sink);
    // Consecutive part-1 pieces of the same type are joined, so "hello", ", " and " world" give
    // one "hello, world" however the chunks were split across Feeds. Other parts are never merged,
    // so each multipart part stays a piece of its own.
    for (const Out& o : sink.out)
    {
        if (o.part == 1 && !out.empty() && out.back().part == 1 && out.back().type == o.type)
            out.back().bytes += o.bytes;
        else
            out.push_back(o);
    }
    return state;
}

// The name goes into the trace, the bytes are the whole response, and state and out are what
// FeedAll must return after the last block.
struct ReaderCase
{
    const char* name;
    std::string bytes;
    State state;
    std::vector<Out> out;
};

TEST(HttpResponseReader, TheSamePiecesComeOutForEveryBlockSize)
{
    const std::string textHead = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    const std::string mjpeg = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=b\r\n\r\n";
    // The content types the reader reports for text/plain and image/jpeg heads.
    const uint16_t T = HttpContentPlain, J = HttpContentJpeg;
    // The plain body stops at Content-Length 5, so ", and more" never comes out. Without a length
    // or chunking the body is complete at once and empty. The extension ";a=b" and the trailer are
    // skipped. 0x80000000 fails before any byte. A chunk not followed by CR LF fails after its
    // five bytes are handed on. A 403 is refused with no body, and a head with no Content-Type
    // fails. The text/xml part comes out with no type, and the last part, with two of its three
    // bytes, is held back.
    const ReaderCase cases[] = {
        {"plain", textHead + "Content-Length: 5\r\n\r\nhello, and more", State::Complete, {{0, "hello", T}}},
        {"no length: empty at once", textHead + "\r\nignored", State::Complete, {{0, "", T}}},
        {"chunked",
         textHead + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1;a=b\r\n,\r\n6\r\n "
                    "world\r\n0\r\nTrailer: x\r\n\r\n",
         State::Complete,
         {{1, "hello, world", T}, {2, "", T}}},
        {"chunked, cut short",
         textHead + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel",
         State::Body,
         {{1, "hel", T}}},
        {"chunk size too big",
         textHead + "Transfer-Encoding: chunked\r\n\r\n80000000\r\nabc",
         State::Failed,
         {}},
        {"chunk size missing its CR LF",
         textHead + "Transfer-Encoding: chunked\r\n\r\n5\r\nhelloX5\r\n",
         State::Failed,
         {{1, "hello", T}}},
        {"refused",
         "HTTP/1.1 403 Forbidden\r\nContent-Type: text/html\r\nContent-Length: 2\r\n\r\nno",
         State::Refused,
         {}},
        {"unusable head", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nno", State::Failed, {}},
        {"a length the buffer cannot hold", textHead + "Content-Length: 70000\r\n\r\n", State::Failed, {}},
        {"multipart with part lengths",
         mjpeg +
             "--b\r\nContent-Type: image/jpeg\r\nContent-Length: 4\r\n\r\nAAAA\r\n--b\r\nContent-Type: "
             "image/jpeg\r\nContent-Length: 2\r\n\r\nBB\r\n--b\r\nContent-Type: text/xml\r\nContent-Length: "
             "1\r\n\r\nC\r\n--b\r\nContent-Type: image/jpeg\r\nContent-Length: 3\r\n\r\nDD",
         State::Body,
         {{0, "AAAA", J}, {0, "BB", J}, {0, "C", HttpContentNone}}},
    };
    // Blocks of 1, 2, 3 and 7 cut status lines, header names and CR LF pairs between Feeds; every
    // cut must give the same pieces as block 0.
    for (const ReaderCase& c : cases)
        for (size_t block : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}})
        {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block));
            std::vector<Out> out;
            EXPECT_EQ(FeedAll(c.bytes, block, out), c.state);
            EXPECT_EQ(out, c.out);
        }
}

TEST(HttpResponseReader, PartsWithoutLengthsAreHandedOnAsTheyCome)
{
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=b\r\n\r\n"
                             "--b\r\nContent-Type: image/jpeg\r\n\r\n";
    const std::string stream = "\xFF\xD8one\r\n--b\r\nContent-Type: image/jpeg\r\n\r\n\xFF\xD8two";
    for (size_t block : {size_t{1}, size_t{5}, size_t{0}})
    {
        std::vector<Out> out;
        EXPECT_EQ(FeedAll(head + stream, block, out), State::Body);
        std::string joined;
        for (const Out& o : out)
        {
            EXPECT_EQ(o.part, 0);
            joined += o.bytes;
        }
        // With no part lengths the reader does not look for the boundary: the second boundary and
        // its head come out among the part-0 bytes, unchanged, and the joined bytes equal the
        // stream.
        EXPECT_EQ(joined, stream);
    }
}

// Lower-case hex with no leading zeros, as chunk sizes are written: 255 gives "ff".
std::string Hex(size_t n)
{
    char text[24];
    std::snprintf(text, sizeof text, "%zx", n);
    return text;
}

// A camera stream passed on by a proxy: the parts, their heads among them, travel in chunks cut
// anywhere.
TEST(HttpResponseReader, AChunkedCameraStreamIsJoinedThenSplitIntoItsParts)
{
    const std::string parts = "--b\r\nContent-Type: image/jpeg\r\nContent-Length: 4\r\n\r\nAAAA\r\n"
                              "--b\r\nContent-Type: image/jpeg\r\nContent-Length: 2\r\n\r\nBB\r\n--b--\r\n";
    std::string body;
    // Chunks of 9 bytes cut boundaries, part heads and bodies anywhere; the last piece may be
    // shorter.
    for (size_t at = 0; at < parts.size(); at += 9)
    {
        const std::string piece = parts.substr(at, 9);
        char size[16];
        std::snprintf(size, sizeof size, "%zx", piece.size());
        body += std::string(size) + "\r\n" + piece + "\r\n";
    }
    const std::string bytes = "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=b\r\n"
                              "Transfer-Encoding: chunked\r\n\r\n" +
                              body + "0\r\n\r\n";
    const uint16_t J = HttpContentJpeg;
    for (size_t block : {size_t{0}, size_t{1}, size_t{5}, size_t{13}})
    {
        SCOPED_TRACE(block);
        std::vector<Out> out;
        EXPECT_EQ(FeedAll(bytes, block, out), State::Complete);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0], (Out{0, "AAAA", J}));
        EXPECT_EQ(out[1], (Out{0, "BB", J}));
        // The third piece is the end of the chunked body. The closing "--b--" adds no part of its
        // own, so there are exactly three pieces.
        EXPECT_EQ(out[2].part, 2);
    }
}

TEST(HttpResponseReader, AChunkedCameraStreamWithoutPartLengthsIsHandedOnAsItComes)
{
    const std::string parts = "--b\r\nContent-Type: image/jpeg\r\n\r\n\xFF\xD8one\r\n--b\r\n"
                              "Content-Type: image/jpeg\r\n\r\n\xFF\xD8two";
    // The first chunk, 0x10 = 16 bytes, is "--b\r\nContent-Ty", so the part head is cut in its
    // Content-Type line. The second chunk carries the rest. No zero chunk follows, so the state
    // stays Body.
    const std::string bytes = "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=b\r\n"
                              "Transfer-Encoding: chunked\r\n\r\n10\r\n" +
                              parts.substr(0, 16) + "\r\n" + Hex(parts.size() - 16) + "\r\n" +
                              parts.substr(16) + "\r\n";
    std::vector<Out> out;
    EXPECT_EQ(FeedAll(bytes, 3, out), State::Body);
    std::string joined;
    for (const Out& o : out)
        joined += o.bytes;
    // Bytes come out from the first 0xFF on, so the first part head is consumed while the second
    // one is handed on within the data.
    EXPECT_EQ(joined, parts.substr(parts.find("\xFF")));
}

// One chunk of 5000 bytes ("1388" in hex) against a buffer of 1024 and reads of 700: the reader
// hands it on in pieces, FeedAll joins them into one piece, and the end follows.
TEST(HttpResponseReader, AChunkLargerThanTheBufferGoesInPieces)
{
    const std::string big(5000, 'z');
    char size[16];
    std::snprintf(size, sizeof size, "%zx", big.size());
    const std::string bytes =
        "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nTransfer-Encoding: chunked\r\n\r\n" +
        std::string(size) + "\r\n" + big + "\r\n0\r\n\r\n";
    std::vector<Out> out;
    EXPECT_EQ(FeedAll(bytes, 700, out, 1024), State::Complete);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].bytes, big);
    EXPECT_EQ(out[1].part, 2);
}

TEST(HttpResponseReader, BytesAfterTheEndAreNotRead)
{
    CHttpResponseReader reader(4096);
    CListSink sink;
    reader.Begin();
    const std::string bytes = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1\r\n\r\nx";
    reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), sink);
    // Once the response is Complete, further bytes leave it Complete and the sink is not called.
    EXPECT_EQ(reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                          sink),
              State::Complete);
    EXPECT_EQ(sink.out.size(), 1u);
    // Begin starts a new response, so the same bytes are read again as one.
    reader.Begin();
    EXPECT_EQ(reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                          sink),
              State::Complete);
    EXPECT_EQ(sink.out.size(), 2u);
}

// Pictures of a stream, as the splitter hands them on.
std::vector<std::string> Split(CHTTPDynamicImageInStream& stream, const std::string& bytes, size_t block)
{
    // After each Add, every frame that is finished is drained with NextFrame, so frames come out
    // in order even when one Add finishes several.
    std::vector<std::string> frames;
    for (size_t at = 0; at < bytes.size(); at += block)
    {
        stream.Add(reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                   static_cast<int32_t>(std::min(block, bytes.size() - at)));
        const uint8_t* frame = nullptr;
        int32_t length = 0;
        while (stream.NextFrame(frame, length))
            frames.emplace_back(reinterpret_cast<const char*>(frame), static_cast<size_t>(length));
    }
    return frames;
}

TEST(HTTPDynamicImageInStream, APictureIsHandedOnWhenTheNextBegins)
{
    const std::string first = "\xFF\xD8"
                              "first\xFF\xD9\r\n--b\r\n\r\n";
    const std::string second = "\xFF\xD8"
                               "second\xFF\xD9";
    // Bytes before the first FF D8, the lone FF among them, are dropped. A picture runs up to the
    // next FF D8, so the first keeps its trailing "\r\n--b\r\n\r\n". The third, "th", has no start
    // after it and is never handed on, though its start is found.
    const std::string bytes = "junk before\xFF" + first + second +
                              "\xFF\xD8"
                              "th";
    for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{100}})
    {
        SCOPED_TRACE(block);
        CHTTPDynamicImageInStream stream;
        auto frames = Split(stream, bytes, block);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0], first);
        EXPECT_EQ(frames[1], second);
        EXPECT_TRUE(stream.StartFound());
    }
}

TEST(HTTPDynamicImageInStream, APictureLargerThanTheStreamIsNotShown)
{
    CHTTPDynamicImageInStream stream;
    // kMaxStream + 102 bytes: more than the stream holds, so this picture is dropped and the next
    // one still comes out.
    std::string huge = "\xFF\xD8" + std::string(CHTTPDynamicImageInStream::kMaxStream + 100, 'h');
    const std::string small = "\xFF\xD8"
                              "small";
    // The trailing FF D8 ends "small", so it is handed on.
    auto frames = Split(stream, huge + small + "\xFF\xD8", 4096);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], small);
}

TEST(HTTPDynamicImageInStream, ClearForgetsEverything)
{
    CHTTPDynamicImageInStream stream;
    Split(stream, "\xFF\xD8half", 100);
    EXPECT_TRUE(stream.StartFound());
    stream.Clear();
    EXPECT_FALSE(stream.StartFound());
    EXPECT_EQ(stream.Pending(), 0);
    // After Clear, "more" is dropped as bytes before a start, and the FF D8 only opens a picture,
    // so nothing comes out.
    EXPECT_TRUE(Split(stream, "more\xFF\xD8", 100).empty());
}
} // namespace
