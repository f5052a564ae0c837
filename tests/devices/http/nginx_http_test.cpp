// The HTTP devices against nginx on loopback: Basic authorisation, refusals, chunked bodies and
// the request lines the server saw.
#include "HttpTestSupport.h"
#include "common/NerulanValue.h"
#include "devices/controllers/custom/CustomChannel.h"
#include "devices/controllers/http/CustomHTTPDevice.h"
#include "devices/controllers/http/HTTPDynamicImage.h"
#include "devices/support/TransportTestDevice.h"
#include "support/NginxPeer.h"
#include "support/TcpPeer.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using http_test::ConfigureLoopback;
using http_test::CRecordingHttp;

std::vector<uint8_t> Bytes(const std::string& text)
{
    // Copies the characters into bytes, as WriteFile takes them.
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> ChannelBlob(uint8_t kind, const std::string& bytes)
{
    // A kind byte, eight zero bytes and a 1, then the length as four little-endian bytes, then the
    // bytes: "/a b:c" gives 06 00 00 00.
    std::vector<uint8_t> blob = {kind, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const auto n = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
        blob.push_back(static_cast<uint8_t>(n >> (8 * i)));
    blob.insert(blob.end(), bytes.begin(), bytes.end());
    return blob;
}

// Collects each picture the fetcher hands on. The lock guards the list between OnImageData and
// Pictures, and Pictures returns a copy, so a test can check it while more pictures arrive.
class CPictures : public CImageReceiver
{
public:
    void OnImageData(const uint8_t* bytes, uint32_t length) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pictures.emplace_back(bytes, bytes + length);
    }
    std::vector<std::vector<uint8_t>> Pictures()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pictures;
    }

private:
    std::mutex m_lock;
    std::vector<std::vector<uint8_t>> m_pictures;
};

class NginxHttp : public ::testing::Test
{
protected:
    // Every test stops at once, printing the error, if nginx did not start.
    void SetUp() override { ASSERT_TRUE(nginx.Ok()) << nginx.Error(); }

    NginxPeer nginx;
};

TEST_F(NginxHttp, TheCustomDeviceSendsThePathsAsTheServerLogsThem)
{
    CCustomHTTPDevice device;
    ASSERT_TRUE(ConfigureLoopback(device, nginx.Port()));
    // On release the value 42 takes the place of %d in the path.
    auto pattern = ChannelBlob(CustomKindValue, "/level?v=%d");
    auto spaced = ChannelBlob(CustomKindPress, "/a b:c");
    device.AddChannel(1, 0, 0, 0, static_cast<uint32_t>(pattern.size()), pattern.data());
    device.AddChannel(2, 0, 0, 0, static_cast<uint32_t>(spaced.size()), spaced.data());
    std::unique_ptr<CNerulanValue> value(CNerulanValue::NewInt(42));
    ASSERT_TRUE(device.SetValue(1, value.get()));
    ASSERT_TRUE(device.Release(1, nullptr));
    ASSERT_TRUE(device.Press(2, nullptr));
    // Waits for two log lines; the value's request is sent first, the press second.
    ASSERT_TRUE(TickUntil(device, 10000, [&] { return nginx.LogLines().size() >= 2; }));
    const auto lines = nginx.LogLines();
    EXPECT_EQ(lines[0], "GET /level?v=42 HTTP/1.1 200");
    // The space and the colon are sent percent-encoded, as %20 and %3A.
    EXPECT_EQ(lines[1], "GET /a%20b%3Ac HTTP/1.1 404");
}

TEST_F(NginxHttp, ANotFoundEndsOnlyThatRequest)
{
    ASSERT_TRUE(nginx.WriteFile("here.txt", Bytes("here")));
    CRecordingHttp device;
    ASSERT_TRUE(ConfigureLoopback(device, nginx.Port()));
    ASSERT_TRUE(device.QueueGet("/missing.txt", 1));
    ASSERT_TRUE(device.QueueGet("/here.txt", 2));
    // The 404 gives no piece, yet the next request is still sent, so the one piece is "here" with
    // tag 2.
    ASSERT_TRUE(TickUntil(device, 10000, [&] { return device.PieceCount() == 1; }));
    EXPECT_EQ(device.Pieces()[0].bytes, "here");
    EXPECT_EQ(device.Pieces()[0].tag, 2);
    // Waits for both log lines before reading the first, since the log can lag behind the answers.
    ASSERT_TRUE(nginx.WaitLogLines(2, 10000));
    EXPECT_EQ(nginx.LogLines()[0], "GET /missing.txt HTTP/1.1 404");
}

TEST_F(NginxHttp, AChunkedBodyArrivesWholeAndTheRequestEndsAtItsLastChunk)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "banana " + std::to_string(i) + "\n";
    ASSERT_TRUE(nginx.WriteFile("chunked/fruit.txt", Bytes(text)));
    CRecordingHttp device;
    ASSERT_TRUE(ConfigureLoopback(device, nginx.Port()));
    ASSERT_TRUE(device.QueueGet("/chunked/fruit.txt", 0));
    ASSERT_TRUE(device.QueueGet("/level", 0));
    ASSERT_TRUE(TickUntil(device, 10000,
                          [&]
                          {
                              auto pieces = device.Pieces();
                              // The last piece is PartWhole only once the second answer has come,
                              // and that is after the chunked body ended.
                              return !pieces.empty() && pieces.back().part == CHTTPDevice::PartWhole;
                          }));
    std::string expected = text;
    // The body is expected with every lower-case 'a' as 'A'.
    for (char& c : expected)
        if (c == 'a')
            c = 'A';
    EXPECT_EQ(device.Joined(CHTTPDevice::PartChunk), expected);
    // After the second, unchunked answer, the flags hold only the status-line flag; the chunked
    // flag does not carry over.
    EXPECT_TRUE(device.GetResponseFlags() == HttpResponseFields::FlagStatusLine);
    EXPECT_EQ(device.Joined(CHTTPDevice::PartWhole), "level\n");
    int ends = 0;
    for (const auto& piece : device.Pieces())
        ends += piece.part == CHTTPDevice::PartEnd;
    // Exactly one end piece, from the chunked body's last chunk.
    EXPECT_EQ(ends, 1);
}

TEST_F(NginxHttp, TheFetcherAuthorisesItselfAndStopsWhenRefused)
{
    // Starts with FF D8 and ends with FF D9, with five bytes between.
    std::vector<uint8_t> picture = {0xFF, 0xD8, 1, 2, 3, 4, 5, 0xFF, 0xD9};
    ASSERT_TRUE(nginx.WriteFile("secret/cam/snap.jpg", picture));
    CPictures pictures;
    CHTTPDynamicImage fetcher;
    fetcher.SetSprite(&pictures);
    const DynamicImageAddress right{
        "127.0.0.1", nginx.Port(), "secret/cam", "snap.jpg", NginxPeer::kUser, NginxPeer::kPassword, 0, 0};
    fetcher.Configure(right);
    fetcher.SetActive(true);
    fetcher.Connect();
    ASSERT_TRUE(TickUntil(fetcher, 10000, [&] { return !pictures.Pictures().empty(); }));
    EXPECT_EQ(pictures.Pictures()[0], picture);

    const DynamicImageAddress wrong{
        "127.0.0.1", nginx.Port(), "secret/cam", "snap.jpg", NginxPeer::kUser, "guess", 0, 0};
    // What the image does on a change of its address.
    fetcher.Disconnect();
    fetcher.SetPictureReceived(false);
    fetcher.Configure(wrong);
    fetcher.Connect();
    ASSERT_TRUE(TickUntil(fetcher, 10000, [&] { return fetcher.GetPhase() == CHTTPDevice::PhaseStopped; }));
    // A wrong password gives a 401, which stops the fetcher; no second picture is handed on.
    EXPECT_EQ(fetcher.GetStatus(), 401);
    ASSERT_TRUE(nginx.WaitLogLines(2, 10000));
    EXPECT_EQ(nginx.LogLines()[1], "GET /secret/cam/snap.jpg HTTP/1.1 401");
    EXPECT_EQ(pictures.Pictures().size(), 1u);
    fetcher.SetSprite(nullptr);
}
// A camera behind nginx: nginx passes the stream on in chunks, and the fetcher still hands on
// each picture as soon as it is whole.
TEST(NginxCameraProxy, ACameraStreamPassedOnInChunksArrivesPictureByPicture)
{
    TcpPeer camera;
    ASSERT_TRUE(camera.Ok());
    // With proxy buffering off, nginx passes on each piece as it arrives; it then sends the body
    // chunked, as the check on FlagChunked shows.
    NginxPeer nginx("location /video/ { proxy_pass http://127.0.0.1:" + std::to_string(camera.Port()) +
                    "; proxy_buffering off; }");
    ASSERT_TRUE(nginx.Ok()) << nginx.Error();
    const std::string head =
        "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n";
    auto part = [](char tag)
    {
        // FF D8, 3000 tag bytes and FF D9: 3004 bytes in all.
        const std::string picture = "\xFF\xD8" + std::string(3000, tag) + "\xFF\xD9";
        return "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(picture.size()) +
               "\r\n\r\n" + picture + "\r\n";
    };
    // The camera answers a request starting "GET /video/mjpg " with the head and the first part
    // only. The second part is sent after the first picture is seen, so the first is handed on
    // without waiting for more bytes.
    camera.AddReply(PeerText("GET /video/mjpg "), PeerText((head + part('1')).c_str()));

    CPictures pictures;
    CHTTPDynamicImage fetcher;
    fetcher.SetSprite(&pictures);
    const DynamicImageAddress address{"127.0.0.1", nginx.Port(), "video", "mjpg", nullptr, nullptr, 0, 0};
    fetcher.Configure(address);
    fetcher.SetActive(true);
    fetcher.Connect();
    ASSERT_TRUE(TickUntil(fetcher, 10000, [&] { return pictures.Pictures().size() == 1; }));
    EXPECT_TRUE(fetcher.GetResponseFlags() & HttpResponseFields::FlagChunked);
    camera.Send(PeerText(part('2').c_str()));
    ASSERT_TRUE(TickUntil(fetcher, 10000, [&] { return pictures.Pictures().size() == 2; }));
    const auto second = pictures.Pictures()[1];
    ASSERT_EQ(second.size(), 3004u);
    // Index 2 is the first tag byte after FF D8.
    EXPECT_EQ(second[2], '2');
    fetcher.SetSprite(nullptr);
}
} // namespace
