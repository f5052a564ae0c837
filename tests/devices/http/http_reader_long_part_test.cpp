// Camera streams whose parts carry lengths and are long compared with the reader's buffer: a part
// nearly as long as the buffer comes out whole and unshifted even when the next part's bytes
// arrive in the same read, and a part longer than the buffer is passed over while the stream goes
// on with the next part. Plain and chunked streams alike.
#include "devices/controllers/http/HttpResponseReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using State = CHttpResponseReader::State;

constexpr int32_t kBuffer = 524288;

class CPartSink : public CHttpResponseSink
{
public:
    std::vector<std::string> parts;
    void OnResponseBody(uint8_t part, const uint8_t* bytes, uint32_t length,
                        const HttpResponseFields&) override
    {
        if (part == 0)
            parts.emplace_back(reinterpret_cast<const char*>(bytes), length);
    }
};

// Bytes that differ along the part, so a shift shows.
std::string Body(char tag, size_t size)
{
    std::string body;
    body.reserve(size);
    for (size_t i = 0; i < size; ++i)
        body.push_back(static_cast<char>(tag + (i % 13)));
    return body;
}

std::string Part(const std::string& body)
{
    return "--b\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body + "\r\n";
}

std::string Chunked(const std::string& bytes, size_t chunk)
{
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += chunk)
    {
        const std::string piece = bytes.substr(at, chunk);
        char size[16];
        std::snprintf(size, sizeof size, "%zx", piece.size());
        out += std::string(size) + "\r\n" + piece + "\r\n";
    }
    return out;
}

// The stream as a camera sends it, fed in reads of `block` bytes.
State Feed(const std::vector<std::string>& bodies, bool chunked, size_t block,
           std::vector<std::string>& parts)
{
    std::string stream;
    for (const std::string& body : bodies)
        stream += Part(body);
    std::string bytes = "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=b\r\n";
    bytes += chunked ? "Transfer-Encoding: chunked\r\n\r\n" + Chunked(stream, 100000) : "\r\n" + stream;
    CHttpResponseReader reader(kBuffer);
    CPartSink sink;
    reader.Begin();
    State state = State::Head;
    for (size_t at = 0; at < bytes.size(); at += block)
        state = reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                            static_cast<uint32_t>(std::min(block, bytes.size() - at)), sink);
    parts = sink.parts;
    return state;
}

TEST(HttpLongParts, APartNearlyAsLongAsTheBufferComesOutWhole)
{
    const std::vector<std::string> bodies = {Body('a', 500000), Body('n', 1000), Body('A', 520000)};
    for (bool chunked : {false, true})
        for (size_t block : {size_t{65536}, size_t{100000}, size_t{kBuffer}})
        {
            SCOPED_TRACE(std::string(chunked ? "chunked" : "plain") + ", reads of " + std::to_string(block));
            std::vector<std::string> parts;
            EXPECT_NE(Feed(bodies, chunked, block, parts), State::Failed);
            ASSERT_EQ(parts.size(), bodies.size());
            for (size_t i = 0; i < bodies.size(); ++i)
                EXPECT_TRUE(parts[i] == bodies[i]) << "part " << i << ": " << parts[i].size() << " bytes";
        }
}

TEST(HttpLongParts, APartLongerThanTheBufferIsPassedOverAndTheStreamGoesOn)
{
    const std::vector<std::string> bodies = {Body('a', 1000), Body('h', kBuffer + 1), Body('n', 2000)};
    for (bool chunked : {false, true})
        for (size_t block : {size_t{4096}, size_t{65536}})
        {
            SCOPED_TRACE(std::string(chunked ? "chunked" : "plain") + ", reads of " + std::to_string(block));
            std::vector<std::string> parts;
            EXPECT_NE(Feed(bodies, chunked, block, parts), State::Failed);
            ASSERT_EQ(parts.size(), 2u);
            EXPECT_TRUE(parts[0] == bodies[0]);
            EXPECT_TRUE(parts[1] == bodies[2]);
        }
}
} // namespace
