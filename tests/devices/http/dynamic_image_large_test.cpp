// Camera pictures larger than the frame stream's first 64 KB, from a scripted camera on loopback:
// a 1024x768 JPEG is about 130 KB, so such pictures must reach the image, in a stream (where a
// picture is handed on only when the next one begins, so two must fit) and in a chunked body.
#include "HttpTestSupport.h"
#include "devices/controllers/http/HTTPDynamicImage.h"
#include "devices/support/TransportTestDevice.h"
#include "support/TcpPeer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using http_test::CPictures;
using http_test::CSkewed;
using http_test::Text;

constexpr size_t kLargePicture = 131 * 1024;

// A picture's bytes: the start mark, `size` bytes that vary along it (no mark among them), the end.
std::string Picture(char tag, size_t size)
{
    std::string picture = "\xFF\xD8";
    for (size_t i = 0; i < size; ++i)
        picture.push_back(static_cast<char>(tag + (i % 7)));
    return picture + "\xFF\xD9";
}

const std::string kPartHead = "--frame\r\nContent-Type: image/jpeg\r\n\r\n";

class LargePictures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.Ok());
        fetcher.SetSprite(&pictures);
        fetcher.Hold();
    }
    void TearDown() override { fetcher.SetSprite(nullptr); }
    void Show(const char* file)
    {
        const DynamicImageAddress address{"127.0.0.1", peer.Port(), nullptr, file, nullptr, nullptr, 0, 0};
        ASSERT_TRUE(fetcher.Configure(address));
        fetcher.SetActive(true);
        fetcher.Connect();
        ASSERT_TRUE(Ticks([&] { return Text(peer.Bytes()).find("\r\n\r\n") != std::string::npos; }));
    }
    bool Ticks(const std::function<bool()>& done) { return TickUntil(fetcher, 20000, done); }

    TcpPeer peer;
    CPictures pictures;
    CSkewed<CHTTPDynamicImage> fetcher;
};

TEST_F(LargePictures, A131KBPictureOfAStreamIsShownWhenTheNextBegins)
{
    Show("mjpg");
    const std::string frames[] = {Picture('a', kLargePicture), Picture('k', kLargePicture),
                                  Picture('u', kLargePicture)};
    ASSERT_TRUE(peer.Send(PeerText(
        ("HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n" + kPartHead)
            .c_str())));
    // Each whole part in one send, so that a picture and all of the next are in together.
    for (const std::string& frame : frames)
        ASSERT_TRUE(peer.Send(PeerText((frame + "\r\n" + kPartHead).c_str())));
    ASSERT_TRUE(Ticks([&] { return pictures.Count() == 2; }));
    ASSERT_EQ(pictures.Count(), 2u);
    EXPECT_TRUE(pictures.Pictures()[0] == frames[0] + "\r\n" + kPartHead) << pictures.Pictures()[0].size();
    EXPECT_TRUE(pictures.Pictures()[1] == frames[1] + "\r\n" + kPartHead) << pictures.Pictures()[1].size();
}

TEST_F(LargePictures, A131KBChunkedPictureIsShownWhole)
{
    const std::string picture = Picture('c', kLargePicture);
    std::string body;
    for (size_t at = 0; at < picture.size(); at += 10000)
    {
        const std::string piece = picture.substr(at, 10000);
        char size[16];
        std::snprintf(size, sizeof size, "%zx", piece.size());
        body += std::string(size) + "\r\n" + piece + "\r\n";
    }
    peer.AddReply(
        PeerText("GET /big.jpg "),
        PeerText(("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nTransfer-Encoding: chunked\r\n\r\n" + body +
                  "0\r\n\r\n")
                     .c_str()));
    Show("big.jpg");
    ASSERT_TRUE(Ticks([&] { return pictures.Count() == 1; }));
    EXPECT_TRUE(pictures.Pictures()[0] == picture) << pictures.Pictures()[0].size();
}
} // namespace
