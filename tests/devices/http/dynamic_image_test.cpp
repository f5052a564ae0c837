// The dynamic image fetcher against scripted servers on loopback: the request it builds, when it
// fetches, and how still pictures, chunked pictures and camera streams reach its image.
#include "HttpTestSupport.h"
#include "devices/controllers/http/HTTPDynamicImage.h"
#include "devices/support/CountedReceive.h"
#include "devices/support/TransportTestDevice.h"
#include "support/TcpPeer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace
{
using http_test::CPictures;
using http_test::CSkewed;
using http_test::RequestFor;
using http_test::Text;

// The fetcher counts the bytes it has read.
using CFetcher = CSkewed<device_test::CCountedReceive<CHTTPDynamicImage>>;

std::string Picture(char tag, size_t size = 40)
{
    return "\xFF\xD8" + std::string(size, tag) + "\xFF\xD9";
}

std::string StillAnswer(const std::string& picture, const char* type = "image/jpeg")
{
    return "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(type) +
           "\r\nContent-Length: " + std::to_string(picture.size()) + "\r\n\r\n" + picture;
}

const char* const kStreamHead =
    "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n";

class DynamicImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.Ok());
        fetcher.SetSprite(&pictures);
        // Periods and retries pass only when a test skews the clock.
        fetcher.Hold();
    }
    void TearDown() override { fetcher.SetSprite(nullptr); }

    // What the image's refresh pass does the first time the image is shown.
    void Show(const char* folder, const char* file, uint32_t period = 0, const char* user = nullptr,
              const char* password = nullptr)
    {
        const DynamicImageAddress address{"127.0.0.1", peer.Port(), folder, file, user, password, period, 0};
        ASSERT_TRUE(fetcher.Configure(address));
        fetcher.SetActive(true);
        fetcher.Connect();
    }
    bool Ticks(uint32_t ms, const std::function<bool()>& done) { return TickUntil(fetcher, ms, done); }
    bool Idle()
    {
        return Ticks(
            5000,
            [&] { return fetcher.GetPhase() == CHTTPDevice::PhaseIdle && fetcher.Queue().GetCount() == 0; });
    }
    // Ticks at the held clock and says whether they started no fetch, with `accepted` connections
    // in all. The ticks are of one moment, so whatever is due then is started by them. A fetch
    // queues its request and leaves the phase it rested in on the tick that starts it, and rests
    // again only once the camera has accepted the connection and answered: the same phase with
    // nothing queued, and no connection more, means that none was started.
    bool Quiet(int accepted)
    {
        const uint8_t rest = fetcher.GetPhase();
        for (int tick = 0; tick < 20; ++tick)
            fetcher.Update();
        return fetcher.GetPhase() == rest && fetcher.Queue().GetCount() == 0 && peer.Accepted() == accepted;
    }

    TcpPeer peer;
    CPictures pictures;
    CFetcher fetcher;
};

TEST_F(DynamicImageTest, RequestsFolderAndFileWithBasicAuthorisation)
{
    Show("cam", "image.jpg", 0, "alice", "wonder land");
    ASSERT_TRUE(Ticks(10000, [&] { return Text(peer.Bytes()).find("\r\n\r\n") != std::string::npos; }));
    EXPECT_EQ(Text(peer.Bytes()),
              "GET /cam/image.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Nerulan/1.5.6\r\n"
              "Accept: */*\r\nAuthorization: Basic YWxpY2U6d29uZGVyIGxhbmQ=\r\n\r\n");
}

TEST_F(DynamicImageTest, WithoutAFolderThePathIsTheFileAlone)
{
    Show("", "image.jpg", 0, "alice", "");
    ASSERT_TRUE(Ticks(10000, [&] { return Text(peer.Bytes()).find("\r\n\r\n") != std::string::npos; }));
    EXPECT_EQ(Text(peer.Bytes()), RequestFor("/image.jpg"));
}

TEST_F(DynamicImageTest, AStillPictureIsFetchedOnceWithoutAPeriod)
{
    const std::string picture = Picture('a');
    peer.AddReply(PeerText("GET /still.jpg "), PeerText(StillAnswer(picture).c_str()));
    Show(nullptr, "still.jpg");
    ASSERT_TRUE(Ticks(10000, [&] { return pictures.Count() == 1; }));
    EXPECT_EQ(pictures.Pictures()[0], picture);
    EXPECT_TRUE(fetcher.GetPictureReceived());
    ASSERT_TRUE(Idle());
    fetcher.Skew(60000);
    EXPECT_TRUE(Quiet(1));
    EXPECT_EQ(peer.Accepted(), 1);
}

TEST_F(DynamicImageTest, WithAPeriodThePictureIsFetchedEveryPeriod)
{
    peer.AddReply(PeerText("GET /p.png "), PeerText(StillAnswer(Picture('p'), "image/png").c_str()));
    Show(nullptr, "p.png", 2000);
    ASSERT_TRUE(Ticks(10000, [&] { return pictures.Count() == 1; }));
    ASSERT_TRUE(Idle());
    // Not before the period has passed since the request was queued.
    EXPECT_TRUE(Quiet(1));
    fetcher.Skew(2000);
    ASSERT_TRUE(Ticks(10000, [&] { return pictures.Count() == 2; }));
    ASSERT_TRUE(Idle());
    fetcher.Skew(2000);
    ASSERT_TRUE(Ticks(10000, [&] { return pictures.Count() == 3; }));
    EXPECT_EQ(peer.Accepted(), 3);
}

TEST_F(DynamicImageTest, AnInactiveFetcherFetchesNothing)
{
    peer.AddReply(PeerText("GET /p.png "), PeerText(StillAnswer(Picture('p'), "image/png").c_str()));
    Show(nullptr, "p.png", 1000);
    fetcher.SetActive(false);
    fetcher.Skew(5000);
    EXPECT_TRUE(Quiet(0));
    EXPECT_FALSE(fetcher.Update());
    fetcher.SetActive(true);
    ASSERT_TRUE(Ticks(10000, [&] { return pictures.Count() == 1; }));
}

TEST_F(DynamicImageTest, ARefusalStopsTheFetcherUntilItIsSetUpAgain)
{
    peer.AddReply(PeerText("GET /secret.jpg "),
                  PeerText("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n"
                           "Content-Type: text/html\r\nContent-Length: 4\r\n\r\nnope"));
    Show(nullptr, "secret.jpg");
    ASSERT_TRUE(Ticks(10000, [&] { return fetcher.GetPhase() == CHTTPDevice::PhaseStopped; }));
    fetcher.Skew(60000);
    EXPECT_TRUE(Quiet(1));
    EXPECT_EQ(pictures.Count(), 0u);
    // The image's next change disconnects; the next pass sets it up and fetches again.
    fetcher.Disconnect();
    Show(nullptr, "secret.jpg");
    ASSERT_TRUE(Ticks(10000, [&] { return peer.Accepted() == 2; }));
}

TEST_F(DynamicImageTest, AnAnswerThatIsNoPictureIsIgnoredAndNotAskedForEveryTick)
{
    peer.AddReply(PeerText("GET /page.html "),
                  PeerText("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 4\r\n\r\n<p/>"));
    Show(nullptr, "page.html");
    ASSERT_TRUE(
        Ticks(10000, [&] { return peer.Accepted() == 1 && fetcher.GetPhase() == CHTTPDevice::PhaseIdle; }));
    EXPECT_TRUE(Quiet(1));
    fetcher.Skew(CHTTPDynamicImage::kRetryGapMs);
    ASSERT_TRUE(Ticks(10000, [&] { return peer.Accepted() == 2; }));
    EXPECT_EQ(pictures.Count(), 0u);
}

TEST_F(DynamicImageTest, AChunkedPictureIsHandedOnWhole)
{
    const std::string picture = Picture('c', 300);
    std::string body;
    for (size_t at = 0; at < picture.size(); at += 100)
    {
        const std::string piece = picture.substr(at, 100);
        char size[16];
        std::snprintf(size, sizeof size, "%zx", piece.size());
        body += std::string(size) + "\r\n" + piece + "\r\n";
    }
    peer.AddReply(
        PeerText("GET /c.jpg "),
        PeerText(("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nTransfer-Encoding: chunked\r\n\r\n" + body +
                  "0\r\n\r\n")
                     .c_str()));
    Show(nullptr, "c.jpg");
    ASSERT_TRUE(Ticks(10000, [&] { return pictures.Count() == 1; }));
    EXPECT_EQ(pictures.Pictures()[0], picture);
}

TEST_F(DynamicImageTest, ACameraStreamWithPartLengthsDeliversEachPartWhenItIsWhole)
{
    Show("video", "mjpg");
    ASSERT_TRUE(Ticks(10000, [&] { return Text(peer.Bytes()).find("\r\n\r\n") != std::string::npos; }));
    peer.Send(PeerText(kStreamHead));
    const std::string frames[] = {Picture('1'), Picture('2', 5000), Picture('3')};
    for (size_t i = 0; i < 3; ++i)
    {
        const std::string part =
            "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(frames[i].size()) +
            "\r\n\r\n" + frames[i] + "\r\n";
        // Each part in two sends: nothing is handed on before all of it is here.
        peer.Send(PeerText(part.substr(0, part.size() / 2).c_str()));
        ASSERT_TRUE(WaitUntil(10000, [&] { return pictures.Count() == i; }));
        peer.Send(PeerText(part.substr(part.size() / 2).c_str()));
        ASSERT_TRUE(Ticks(10000, [&] { return pictures.Count() == i + 1; }));
        EXPECT_EQ(pictures.Pictures()[i], frames[i]);
    }
    // One connection carries the whole stream.
    EXPECT_EQ(peer.Accepted(), 1);
}

TEST_F(DynamicImageTest, ACameraStreamWithoutPartLengthsDeliversAPictureWhenTheNextBegins)
{
    Show("video", "mjpg");
    ASSERT_TRUE(Ticks(10000, [&] { return Text(peer.Bytes()).find("\r\n\r\n") != std::string::npos; }));
    const std::string partHead = "--frame\r\nContent-Type: image/jpeg\r\n\r\n";
    const std::string first = std::string(kStreamHead) + partHead + Picture('1') + "\r\n";
    peer.Send(PeerText(first.c_str()));
    // Read to its last byte, the first picture is still held back.
    ASSERT_TRUE(Ticks(10000, [&] { return fetcher.Taken() >= first.size(); }));
    EXPECT_EQ(pictures.Count(), 0u);
    peer.Send(PeerText((partHead + Picture('2') + "\r\n" + partHead).c_str()));
    ASSERT_TRUE(Ticks(10000, [&] { return pictures.Count() == 1; }));
    // The boundary and the next part's head ride along after the picture's end.
    EXPECT_EQ(pictures.Pictures()[0], Picture('1') + "\r\n" + partHead);
    peer.Send(PeerText("\xFF\xD8"));
    ASSERT_TRUE(Ticks(10000, [&] { return pictures.Count() == 2; }));
    EXPECT_EQ(pictures.Pictures()[1].substr(0, Picture('2').size()), Picture('2'));
}

TEST_F(DynamicImageTest, LeavingTheScreenEndsACameraStream)
{
    Show("video", "mjpg");
    ASSERT_TRUE(Ticks(10000, [&] { return Text(peer.Bytes()).find("\r\n\r\n") != std::string::npos; }));
    peer.Send(
        PeerText((std::string(kStreamHead) + "--frame\r\nContent-Type: image/jpeg\r\n\r\n\xFF\xD8").c_str()));
    ASSERT_TRUE(Ticks(10000, [&] { return fetcher.GetPhase() == CHTTPDevice::PhaseReadingBody; }));
    fetcher.SetActive(false);
    EXPECT_TRUE(peer.WaitClientGone(10000));
    EXPECT_EQ(fetcher.GetPhase(), CHTTPDevice::PhaseIdle);
}

TEST_F(DynamicImageTest, AStalledOrBabblingCameraLeavesTheFetcherRunning)
{
    Show(nullptr, "snap.jpg");
    // The whole request, not just the accept: the answer's time-out counts from the sending, and a
    // link that the fetcher sees only after the skew would start counting after it.
    ASSERT_TRUE(Ticks(10000, [&] { return Text(peer.Bytes()).find("\r\n\r\n") != std::string::npos; }));
    ASSERT_EQ(peer.Accepted(), 1);
    // Stalls: the answer time-out returns it to idle, and it asks again.
    fetcher.Skew(CHTTPDevice::kTimeoutMs + 1000);
    ASSERT_TRUE(Ticks(10000, [&] { return peer.Accepted() == 2; }));
    // Babbles: garbage ends the request.
    peer.Send(PeerGarbage(50000, 7));
    ASSERT_TRUE(Ticks(10000, [&] { return fetcher.GetPhase() == CHTTPDevice::PhaseIdle; }));
    const std::string picture = Picture('g');
    peer.AddReply(PeerText("GET /snap.jpg "), PeerText(StillAnswer(picture).c_str()));
    fetcher.Skew(CHTTPDynamicImage::kRetryGapMs);
    ASSERT_TRUE(Ticks(10000, [&] { return pictures.Count() == 1; }));
    EXPECT_EQ(pictures.Pictures()[0], picture);
}

TEST(DynamicImageFetcher, WithoutAFileNothingIsRequested)
{
    TcpPeer peer;
    CHTTPDynamicImage fetcher;
    const DynamicImageAddress address{"127.0.0.1", peer.Port(), "cam", nullptr, nullptr, nullptr, 0, 0};
    fetcher.Configure(address);
    fetcher.SetActive(true);
    fetcher.Connect();
    for (int i = 0; i < 20; ++i)
        fetcher.Update();
    EXPECT_EQ(fetcher.Queue().GetCount(), 0);
    EXPECT_FALSE(fetcher.AddChannel(1, 0, 0, 0, 0, nullptr));
}
} // namespace
