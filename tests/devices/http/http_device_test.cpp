// The HTTP client device against scripted servers on loopback: what it sends, how it reads plain,
// chunked and refused answers, and that a stalled or babbling server never stops it.
#include "HttpTestSupport.h"
#include "devices/support/TransportTestDevice.h"
#include "support/TcpPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{
using http_test::ConfigureLoopback;
using http_test::CRecordingHttp;
using http_test::RequestFor;
using http_test::Text;

const char* const kOkHead = "HTTP/1.1 200 OK\r\nServer: peer\r\nContent-Type: text/plain\r\n";

class HttpDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.Ok());
        ASSERT_TRUE(ConfigureLoopback(device, peer.Port()));
    }

    // Ticks until the device has gone back to idle with an empty queue.
    bool Drained(uint32_t ms = 10000)
    {
        return TickUntil(
            device, ms,
            [&] { return device.Queue().GetCount() == 0 && device.GetPhase() == CHTTPDevice::PhaseIdle; });
    }

    bool Received(const std::string& text, uint32_t ms = 10000)
    {
        return TickUntil(device, ms, [&] { return Text(peer.Bytes()).find(text) != std::string::npos; });
    }

    TcpPeer peer;
    CRecordingHttp device;
};

TEST_F(HttpDeviceTest, SendsOneWholeRequestPerConnection)
{
    ASSERT_TRUE(device.QueueGet("/status.txt", 7));
    ASSERT_TRUE(Received("\r\n\r\n"));
    EXPECT_EQ(Text(peer.Bytes()), RequestFor("/status.txt"));
    EXPECT_EQ(device.GetPhase(), CHTTPDevice::PhaseAwaitingHead);
    EXPECT_EQ(device.CurrentTag(), 7);
    EXPECT_EQ(device.Queue().GetCount(), 0);
}

TEST_F(HttpDeviceTest, AddsBasicAuthorisationOnlyWithUserAndPassword)
{
    device.SetUser("alice");
    ASSERT_TRUE(device.QueueGet("/a", 0));
    ASSERT_TRUE(Received("\r\n\r\n"));
    EXPECT_EQ(Text(peer.Bytes()).find("Authorization"), std::string::npos);

    peer.CloseClient();
    ASSERT_TRUE(Drained());
    peer.Clear();
    device.SetPassword("wonder land");
    ASSERT_TRUE(device.QueueGet("/b", 0));
    ASSERT_TRUE(Received("\r\n\r\n"));
    EXPECT_EQ(Text(peer.Bytes()), "GET /b HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Nerulan/1.5.6\r\n"
                                  "Accept: */*\r\nAuthorization: Basic YWxpY2U6d29uZGVyIGxhbmQ=\r\n\r\n");
}

TEST_F(HttpDeviceTest, DeliversAPlainBodyAndClosesOnceItIsWhole)
{
    peer.AddReply(
        PeerText("GET /one "),
        PeerText((std::string(kOkHead) + "Content-Length: 11\r\n\r\nhello world and more").c_str()));
    peer.AddReply(PeerText("GET /two "),
                  PeerText((std::string(kOkHead) + "Content-Length: 3\r\n\r\n").c_str()));
    ASSERT_TRUE(device.QueueGet("/one", 1));
    ASSERT_TRUE(device.QueueGet("/two", 2));
    ASSERT_TRUE(Received("GET /two "));
    // The second body arrives in two sends: it is handed over once it is whole.
    ASSERT_TRUE(WaitUntil(10000, [&] { return peer.Accepted() == 2; }));
    peer.Send(PeerText("ab"));
    peer.Send(PeerText("c"));
    ASSERT_TRUE(Drained());
    ASSERT_TRUE(peer.WaitClientGone(10000));

    auto pieces = device.Pieces();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].part, CHTTPDevice::PartWhole);
    EXPECT_EQ(pieces[0].bytes, "hello world"); // what follows the length is not read
    EXPECT_EQ(pieces[0].tag, 1);
    EXPECT_EQ(pieces[0].contentType, HttpContentPlain);
    EXPECT_EQ(pieces[1].bytes, "abc");
    EXPECT_EQ(pieces[1].tag, 2);
}

TEST_F(HttpDeviceTest, ABodyWithoutLengthOrCodingIsDeliveredEmptyAtOnce)
{
    peer.AddReply(PeerText("GET /x "), PeerText("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>"));
    ASSERT_TRUE(device.QueueGet("/x", 0));
    ASSERT_TRUE(Drained());
    auto pieces = device.Pieces();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].part, CHTTPDevice::PartWhole);
    EXPECT_EQ(pieces[0].bytes, "");
    EXPECT_EQ(pieces[0].contentType, HttpContentHtml);
}

TEST_F(HttpDeviceTest, ARefusedRequestEndsOnlyItself)
{
    peer.AddReply(
        PeerText("GET /missing "),
        PeerText("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n\r\nnot found"));
    peer.AddReply(PeerText("GET /there "),
                  PeerText((std::string(kOkHead) + "Content-Length: 2\r\n\r\nok").c_str()));
    ASSERT_TRUE(device.QueueGet("/missing", 1));
    ASSERT_TRUE(device.QueueGet("/there", 2));
    ASSERT_TRUE(device.QueueGet("/there", 3));
    ASSERT_TRUE(TickUntil(device, 10000, [&] { return device.PieceCount() == 2; }));
    ASSERT_TRUE(Drained());
    auto pieces = device.Pieces();
    EXPECT_EQ(pieces[0].bytes, "ok");
    EXPECT_EQ(pieces[0].tag, 2);
    EXPECT_EQ(pieces[1].tag, 3);
    EXPECT_EQ(device.GetStatus(), 200);
}

TEST_F(HttpDeviceTest, ARefusalWithoutContentTypeEndsTheRequestToo)
{
    peer.AddReply(PeerText("GET /secret "),
                  PeerText("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"));
    ASSERT_TRUE(device.QueueGet("/secret", 1));
    ASSERT_TRUE(Received("GET /secret "));
    ASSERT_TRUE(Drained());
    EXPECT_EQ(device.GetStatus(), 401);
    EXPECT_EQ(device.PieceCount(), 0u);
}

TEST_F(HttpDeviceTest, DeliversEachChunkThenTheEndAndClosesAtTheLastChunk)
{
    peer.AddReply(PeerText("GET /chunked "),
                  PeerText((std::string(kOkHead) + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello").c_str()));
    ASSERT_TRUE(device.QueueGet("/chunked", 4));
    ASSERT_TRUE(TickUntil(device, 10000, [&] { return device.PieceCount() == 1; }));
    // The next size line comes in pieces.
    peer.Send(PeerText("\r\n"));
    peer.Send(PeerText("6;name=value\r"));
    peer.Send(PeerText("\n world\r\n"));
    peer.Send(PeerText("0\r\n\r\n"));
    ASSERT_TRUE(Drained());
    ASSERT_TRUE(peer.WaitClientGone(10000));

    auto pieces = device.Pieces();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].part, CHTTPDevice::PartChunk);
    EXPECT_EQ(pieces[0].bytes, "hello");
    EXPECT_EQ(pieces[1].part, CHTTPDevice::PartChunk);
    EXPECT_EQ(pieces[1].bytes, " world");
    EXPECT_EQ(pieces[2].part, CHTTPDevice::PartEnd);
    EXPECT_EQ(pieces[2].tag, 4);
}

TEST_F(HttpDeviceTest, AChunkedBodyWholeInOneSendIsDeliveredInThatReceive)
{
    peer.AddReply(PeerText("GET /c "),
                  PeerText((std::string(kOkHead) + "Transfer-Encoding: chunked\r\n\r\n"
                                                   "3\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n")
                               .c_str()));
    ASSERT_TRUE(device.QueueGet("/c", 0));
    ASSERT_TRUE(Drained());
    EXPECT_EQ(device.Joined(CHTTPDevice::PartChunk), "abc0123456789");
    EXPECT_EQ(device.Pieces().back().part, CHTTPDevice::PartEnd);
}

// Sizes that do not fit a signed 32-bit count, or are no size at all, end the request and close
// the connection; the next request goes out as usual.
TEST_F(HttpDeviceTest, ABadChunkSizeClosesTheConnection)
{
    const char* const kBad[] = {"80000000\r\n",
                                "FFFFFFFFFF\r\n",
                                "zz\r\n",
                                "\r\n",
                                "-1\r\n",
                                "1234567890123456789012345678901234567890123456789012345678901234567890"
                                "1234567890123456789012345678901234567890123456789012345678901234567890"};
    int round = 0;
    for (const char* bad : kBad)
    {
        SCOPED_TRACE(bad);
        peer.Clear();
        const std::string path = "/bad" + std::to_string(round++);
        peer.AddReply(PeerText(("GET " + path + " ").c_str()),
                      PeerText((std::string(kOkHead) + "Transfer-Encoding: chunked\r\n\r\n" + bad).c_str()));
        ASSERT_TRUE(device.QueueGet(path.c_str(), 0));
        ASSERT_TRUE(Received("GET " + path + " "));
        ASSERT_TRUE(Drained());
        EXPECT_EQ(device.PieceCount(), 0u);
    }
}

TEST_F(HttpDeviceTest, GarbageFromTheServerEndsTheRequestAndTheDeviceGoesOn)
{
    peer.AddReply(PeerText("GET /noise "), PeerGarbage(20000, 3));
    peer.AddReply(PeerText("GET /after "),
                  PeerText((std::string(kOkHead) + "Content-Length: 1\r\n\r\n!").c_str()));
    ASSERT_TRUE(device.QueueGet("/noise", 1));
    ASSERT_TRUE(device.QueueGet("/after", 2));
    ASSERT_TRUE(TickUntil(device, 10000, [&] { return device.PieceCount() == 1; }));
    EXPECT_EQ(device.Pieces()[0].bytes, "!");
    EXPECT_EQ(device.Pieces()[0].tag, 2);
}

TEST_F(HttpDeviceTest, AnAnswerStalledAfterTheRequestDropsOnlyThatRequest)
{
    peer.AddReply(PeerText("GET /fine "),
                  PeerText((std::string(kOkHead) + "Content-Length: 2\r\n\r\nok").c_str()));
    ASSERT_TRUE(device.QueueGet("/stalls", 1));
    ASSERT_TRUE(device.QueueGet("/fine", 2));
    ASSERT_TRUE(Received("GET /stalls "));
    // Half a head, then nothing.
    peer.Send(PeerText("HTTP/1.1 200 OK\r\n"));
    ASSERT_TRUE(WaitUntil(10000, [&] { return device.GetPhase() == CHTTPDevice::PhaseAwaitingHead; }));
    device.Update();
    EXPECT_EQ(device.Queue().GetCount(), 1);
    device.Skew(CHTTPDevice::kTimeoutMs + 1000);
    device.Update();
    // The request that timed out had left the queue; the one waiting is still there.
    EXPECT_EQ(device.GetPhase(), CHTTPDevice::PhaseIdle);
    EXPECT_EQ(device.Queue().GetCount(), 1);
    ASSERT_TRUE(TickUntil(device, 10000, [&] { return device.PieceCount() == 1; }));
    EXPECT_EQ(device.Pieces()[0].tag, 2);
}

TEST_F(HttpDeviceTest, ABodyThatStopsComingTimesOut)
{
    ASSERT_TRUE(device.QueueGet("/slow", 1));
    ASSERT_TRUE(Received("GET /slow "));
    peer.Send(PeerText((std::string(kOkHead) + "Content-Length: 100\r\n\r\npartial").c_str()));
    ASSERT_TRUE(WaitUntil(10000, [&] { return device.GetPhase() == CHTTPDevice::PhaseReadingBody; }));
    device.Skew(CHTTPDevice::kTimeoutMs + 1000);
    device.Update();
    EXPECT_EQ(device.GetPhase(), CHTTPDevice::PhaseIdle);
    ASSERT_TRUE(peer.WaitClientGone(10000));
    EXPECT_EQ(device.PieceCount(), 0u);
}

TEST(HttpDeviceConnect, AConnectThatNeverCompletesDropsTheRequestThatWaitedForIt)
{
    TcpPeer peer;
    ASSERT_TRUE(peer.SetUnanswered());
    CRecordingHttp device;
    ASSERT_TRUE(ConfigureLoopback(device, peer.Port()));
    ASSERT_TRUE(device.QueueGet("/first", 1));
    ASSERT_TRUE(device.QueueGet("/second", 2));
    device.Update();
    ASSERT_EQ(device.GetPhase(), CHTTPDevice::PhaseConnecting);
    device.Skew(CHTTPDevice::kTimeoutMs + 1000);
    device.Update();
    EXPECT_EQ(device.GetPhase(), CHTTPDevice::PhaseIdle);
    ASSERT_EQ(device.Queue().GetCount(), 1);
    EXPECT_EQ(device.Queue().PeekTag(), 2);
}

TEST(HttpDeviceConnect, WithoutAServerTheQueueDrainsByTimeOuts)
{
    TcpPeer peer;
    const uint16_t port = peer.Port();
    peer.SetRefusing(true);
    CRecordingHttp device;
    ASSERT_TRUE(ConfigureLoopback(device, port));
    ASSERT_TRUE(device.QueueGet("/a", 1));
    ASSERT_TRUE(device.QueueGet("/b", 2));
    for (int i = 0; i < 2; ++i)
    {
        device.Update();
        EXPECT_EQ(device.GetPhase(), CHTTPDevice::PhaseConnecting);
        device.Skew(CHTTPDevice::kTimeoutMs + 1000);
        device.Update();
    }
    EXPECT_EQ(device.Queue().GetCount(), 0);
    EXPECT_FALSE(device.Update());
}
// A device whose transport thread is slow to finish a link's end, so that the tick thread asks for
// the next request while the last link's close is still on its way.
class CSlowClosingHttp : public CRecordingHttp
{
public:
    ~CSlowClosingHttp() override { DeleteTransport(); }
    void OnDisconnected() override
    {
        if (std::this_thread::get_id() != m_tickThread)
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        CRecordingHttp::OnDisconnected();
    }

private:
    const std::thread::id m_tickThread = std::this_thread::get_id();
};

TEST(HttpDeviceSuccession, ALateCloseOfTheLastLinkEndsNeitherTheNextRequestNorItsConnection)
{
    TcpPeer peer;
    ASSERT_TRUE(peer.Ok());
    for (const char* path : {"GET /a ", "GET /b ", "GET /c "})
        peer.AddReply(PeerText(path),
                      PeerText((std::string(kOkHead) + "Content-Length: 2\r\n\r\nok").c_str()));
    CSlowClosingHttp device;
    ASSERT_TRUE(ConfigureLoopback(device, peer.Port()));
    for (const char* path : {"/a", "/b", "/c"})
        ASSERT_TRUE(device.QueueGet(path, 0));
    ASSERT_TRUE(TickUntil(device, 10000,
                          [&]
                          {
                              return device.Queue().GetCount() == 0 && device.PieceCount() == 3 &&
                                     device.GetPhase() == CHTTPDevice::PhaseIdle;
                          }));
    // One connection per request: none was opened only to be closed unused.
    EXPECT_EQ(peer.Accepted(), 3);
    EXPECT_EQ(Text(peer.Bytes()), RequestFor("/a") + RequestFor("/b") + RequestFor("/c"));
}
} // namespace
