// Opening a share row the share list no longer holds (the list changed under the finger): only
// the adding of its path is left out; the playlist is still cleared, made current and listed, as
// for any share.
#include <gtest/gtest.h>

#include <string>

#include "devices/controllers/xbmc/XBMCCommand.h"
#include "support/XbmcHarness.h"

using namespace xbmc_test;

namespace
{
constexpr uint16_t kList = 3;

TEST(XbmcShares, ARowBeyondTheSharesLeavesOutOnlyItsAdding)
{
    XbmcHarness h;
    ASSERT_TRUE(h.peer.Ok());
    h.AddChannel(kList, Blob({CustomKindValue, XBMCKindLibrary}));
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.NextCommand(), "GetVolume()");
    h.Answer("<html>\n<li>57\n</html>");
    ASSERT_EQ(h.NextCommand(), "GetCurrentPlaylist()");
    h.Answer("<html>\n<li>1\n</html>");
    ASSERT_EQ(h.NextCommand(), "GetCurrentlyPlaying(special%3A%5C%5Cxbmc%5Cweb%5Cthumb.jpg)");
    h.Answer("<html>\n<li>Filename:[Nothing Playing]\n</html>");
    ASSERT_EQ(h.NextCommand(), "GetPlaylistContents(1)");
    h.Answer("<html>\n<li>D:\\Films\\Film.mkv\n</html>\n");
    ASSERT_TRUE(h.TickUntil([&] { return h.device->GetLibraryMode() == CXBMCDevice::ModeVideoPlaylist; }));

    // Row 0 lists the video shares: one.
    EXPECT_TRUE(SetValue(*h.device, kList, 0));
    ASSERT_EQ(h.NextCommand(), "GetShares(video)");
    h.Answer("<li>Films;D:\\Films\\\n</html>");
    ASSERT_TRUE(h.TickUntil([&] { return h.device->GetShareCount() == 1; }));

    // Row 2 is the second share, which the list does not hold.
    EXPECT_TRUE(SetValue(*h.device, kList, 2));
    EXPECT_EQ(h.NextCommand(), "ClearPlayList(1)");
    h.Answer("<li>OK\n");
    EXPECT_EQ(h.NextCommand(), "SetCurrentPlaylist(1)");
    h.Answer("<li>OK\n");
    EXPECT_EQ(h.NextCommand(), "GetPlaylistContents(1)");
}
} // namespace
