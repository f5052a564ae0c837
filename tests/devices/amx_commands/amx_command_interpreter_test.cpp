// Panel commands of the AMX master against a stand-in device: what the interface receives for
// each command, through the real drain, and that commands naming no channel post nothing and keep
// nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/amx_commands/support/RecordingCommandHost.h"
#include "devices/controllers/amx/AMXCommandInterpreter.h"

namespace
{
// Channel ids of the stand-in's text-address channels (class 0, kind 1).
constexpr uint32_t kButton5 = 3; // address 5, port 1
constexpr uint32_t kButton7 = 4; // address 7, port 1
constexpr uint32_t kListBox = 6; // address 10, port 1
constexpr uint32_t kLetterA = 9; // address 65 ("A"), port 1
constexpr uint32_t kButton5Port2 = 11;

class AmxCommandInterpreter : public ::testing::Test
{
protected:
    AmxCommandInterpreter()
    {
        m_host.AddChannel(kButton5, 5, 0, 1, 1);
        m_host.AddChannel(kButton7, 7, 0, 1, 1);
        m_host.AddChannel(kListBox, 10, 0, 1, 1);
        m_host.AddChannel(kLetterA, 65, 0, 1, 1);
        m_host.AddChannel(kButton5Port2, 5, 0, 1, 2);
        // Channels of other classes and kinds at the same address are not text addresses.
        m_host.AddChannel(20, 12, 1, 2, 1);
        m_host.AddChannel(21, 13, 0, 2, 1);
    }

    // Runs one command on a writable copy of the text, as the link hands it over.
    void Run(const std::string& command, uint16_t port = 1)
    {
        std::vector<char> text(command.begin(), command.end());
        text.push_back(0);
        m_interpreter.Execute(port, text.data());
    }

    struct Case
    {
        const char* command;
        uint16_t port;
        const char* received;
    };
    // Each command alone: the one call the interface received for it.
    void ExpectEach(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            m_host.Clear();
            Run(c.command, c.port);
            EXPECT_EQ(Only(), c.received) << c.command;
        }
    }

    // The one call the interface received for the command.
    std::string Only()
    {
        const std::vector<std::string> calls = m_host.Calls();
        EXPECT_EQ(calls.size(), 1u);
        return calls.empty() ? std::string() : calls.back();
    }

    CRecordingCommandHost m_host;
    CAMXCommandInterpreter m_interpreter{m_host};
};

// Commands whose event carries numbers only. The state index an AMX command names is one more
// than the item's (0: every state).
TEST_F(AmxCommandInterpreter, NumberCommandsPostTheirKindAndValues)
{
    ExpectEach({
        {"^ANI-5,1,4,10", 1, "SetItemState(3, 0, 3, 10)"},
        {"^ANI-5,0,0,0", 1, "SetItemState(3, -1, -1, 0)"},
        {"^BCF-5,0,#FF0000", 1, "SetItemFillColor(3, -1, 0xFF0000FF)"},
        {"^BCF-5,0,2", 1, "SetItemFillColor(3, -1, 0xC00000FF)"},
        {"^BCF-5,0,very dark red", 1, "SetItemFillColor(3, -1, 0x5F0000FF)"},
        {"^BCB-5,1,#FF000080", 1, "SetItemBorderColor(3, 0, 0xFF000080)"},
        {"^BCT-5,2,Grey12", 1, "SetItemTextColor(3, 1, 0x333333FF)"},
        {"^BCT-5,2,100", 1, "SetItemTextColor(3, 1, 0x00000064)"},
        {"^BCT-5,2", 1, "SetItemTextColor(3, 1, 0x00000000)"},
        {"^JSB-5,1,5", 1, "SetItemBitmapAlignment(3, 0, 5)"},
        {"^JSI-5,2,3", 1, "SetItemIconAlignment(3, 1, 3)"},
        {"^JST-5,0,9", 1, "SetItemTextAlignment(3, -1, 9)"},
        {"^ICO-7,1,12", 1, "SetItemIconById(4, 0, 12)"},
        {"^BOP-5,1,128", 1, "SetItemOpacity(3, 0, 128)"},
        {"^BOP-5", 1, "SetItemOpacity(3, -1, 0)"},
        {"^ENA-5,1", 1, "SetItemEnabled(3, true)"},
        {"^ENA-5,0", 1, "SetItemEnabled(3, false)"},
        {"^SHO-7,1", 1, "SetItemVisible(4, true)"},
        {"^sho-7,0", 1, "SetItemVisible(4, false)"},
        {"QVLB_CLEAR-10", 1, "ListBoxClear(6)"},
        {"QVLB_ADD-10,100,5", 1, "ListBoxAddRows(6, 5, 100)"},
        {"QVLB_RESISTENCE-10,7", 1, "ListBoxSetResistance(6, 7)"},
        {"QVLB_SCROLL_COLOR-10,Blue", 1, "ListBoxSetScrollColor(6, 0x0000BFFF)"},
        {"QVLB_SCROLL_BAR-10,1", 1, "ListBoxShowScrollBar(6, true)"},
        {"QVLB_INDENT-10,20", 1, "ListBoxSetIndent(6, 20)"},
        {"QVLB_SELECT-10,3,1", 1, "ListBoxSelectRow(6, 3, true)"},
        {"QVLB_FLIP_CLEAR-10,3", 1, "ListBoxClearRowFlips(6, 3)"},
        {"@PPX", 1, "HideAllPopups()"},
    });
}

// Commands that set an item's or a row's text: the text reaches the interface whole.
TEST_F(AmxCommandInterpreter, TextCommandsPostAnOwnedWideText)
{
    ExpectEach({
        {"^TXT-5,0,Hello", 1, "SetItemText(3, -1, \"Hello\")"},
        {"^txt-5,1,Hello", 1, "SetItemText(3, 0, \"Hello\")"},
        {"^TXT-5,0,Hello", 2, "SetItemText(11, -1, \"Hello\")"},
        {"^TXT-5,3,a|b", 1, "SetItemText(3, 2, \"a|b\")"},
        {"^TXT-5,0,", 1, "SetItemText(3, -1, \"\")"},
        {"^BAT-5,2,W\xF6rld \x80", 1, "AppendItemText(3, 1, \"W\xC3\xB6rld \xE2\x82\xAC\")"},
        {"^UNI-5,1,0041042F", 1, "SetItemText(3, 0, \"A\xD0\xAF\")"},
        {"^UNI-5,1,0041042f", 1, "SetItemText(3, 0, \"A\xD0\xA0\")"},
        {"^BAU-5,0,00480069", 1, "AppendItemText(3, -1, \"Hi\")"},
        {"^UNI-5,0,", 1, "SetItemText(3, -1, null)"}, // a hex text of nothing is no text at all
        {"!TAHello|World", 1, "SetItemText(9, -1, \"Hello\nWorld\")"},
        {"TEXT7-A|B", 1, "SetItemText(4, -1, \"A\nB\")"},
        {"text7-", 1, "SetItemText(4, -1, \"\")"},
        {"QVLB_TEXT-10,3,Row three", 1, "ListBoxSetRowText(6, 3, \"Row three\")"},
        {"QVLB_UNICODE-10,4,00520077", 1, "ListBoxSetRowText(6, 4, \"Rw\")"},
    });
}

// Commands carrying names of pages, popups, groups, images and flips.
TEST_F(AmxCommandInterpreter, NameCommandsPostOwnedNarrowTexts)
{
    ExpectEach({
        {"@PPN-Menu", 1, "ShowPopup(\"Menu\", null)"},
        {"@PPN-Menu;Main", 1, "ShowPopup(\"Menu\", \"Main\")"},
        {"PPON-Menu;Main", 1, "ShowPopup(\"Menu\", \"Main\")"},
        {"@PPF-Menu;Main", 1, "HidePopup(\"Menu\", \"Main\")"},
        {"PPOF-Menu", 1, "HidePopup(\"Menu\", null)"},
        {"@PPG-Menu", 1, "TogglePopup(\"Menu\", null)"},
        {"PPOG-Menu;Main", 1, "TogglePopup(\"Menu\", \"Main\")"},
        {"@PPA-Main", 1, "HideAllPopupsOnPage(\"Main\")"},
        {"@PPA", 1, "HideAllPopupsOnPage(null)"},
        {"@PPK-Menu", 1, "HidePopupOnAllPages(\"Menu\")"},
        {"@CPG-Group 1", 1, "HidePopupGroup(\"Group 1\")"},
        {"PAGE-Main", 1, "ShowPage(\"Main\")"},
        {"page-Main", 1, "ShowPage(\"Main\")"},
        {"^RFR-camera", 1, "RefreshDynamicImage(\"camera\", 0)"},
        {"^RFR-camera,5", 1, "RefreshDynamicImage(\"camera\", 0)"},
        {"^BMP-5,1,logo.png", 1, "SetItemBitmapByName(3, 0, \"logo.png\")"},
        {"^BMP-5,0,", 1, "SetItemBitmapByName(3, -1, null)"},
        {"QVLB_BITMAP-10,3,icon", 1, "ListBoxSetRowBitmap(6, 3, \"icon\")"},
        {"QVLB_FLIP_ADD-10,3,2,Popup1", 1, "ListBoxAddRowFlip(6, 3, 2, \"Popup1\")"},
    });
}

TEST_F(AmxCommandInterpreter, DynamicImageCommandsPostTheirOptions)
{
    Run("^RAF-camera,%H127.0.0.1:8080%R5");
    EXPECT_EQ(m_host.Calls(), std::vector<std::string>{"AddDynamicImage(\"camera\")"});
    EXPECT_EQ(m_host.sink.images, std::vector<std::string>{"0x86 127.0.0.1 8080 5000 -"});

    Run("^rmf-camera,%Ffront.jpg");
    EXPECT_EQ(m_host.Calls().back(), "ChangeDynamicImage(\"camera\")");
    ASSERT_EQ(m_host.sink.images.size(), 2u);
    EXPECT_EQ(m_host.sink.images[1], "0x40 - 0 0 front.jpg");

    // No name, or no options behind the name: nothing to add or change.
    for (const char* command : {"^RAF-camera", "^RAF-camera,", "^RAF-,%R5", "^RMF-", "^RFR-", "^RFR-,x"})
        Run(command);
    EXPECT_EQ(m_host.Calls().size(), 2u);
}

TEST_F(AmxCommandInterpreter, ListRowChannelIsMadeOnceThenFound)
{
    // Seven channels were there before it: the new one is 7 | 0x8000, on device 0x0102.
    Run("QVLB_CHANNEL-10,3,2,55");
    EXPECT_EQ(m_host.created, 1);
    EXPECT_EQ(m_host.FindChannelId(55, 1, 2, 2), 7 | 0x8000);
    Run("QVLB_CHANNEL-10,4,2,55");
    EXPECT_EQ(m_host.created, 1);
    // An existing class-1 kind-2 channel is used as it stands.
    Run("QVLB_CHANNEL-10,5,1,12");
    EXPECT_EQ(m_host.created, 1);
    EXPECT_EQ(m_host.Calls(), (std::vector<std::string>{"ListBoxSetRowChannel(6, 3, 0x01028007)",
                                                        "ListBoxSetRowChannel(6, 4, 0x01028007)",
                                                        "ListBoxSetRowChannel(6, 5, 0x01020014)"}));
}

TEST_F(AmxCommandInterpreter, ListRowChannelBeyondTheCapPostsNothing)
{
    m_host.SetLocalCap(1);
    Run("QVLB_CHANNEL-10,1,2,55");
    Run("QVLB_CHANNEL-10,2,2,56");
    EXPECT_EQ(m_host.Calls().size(), 1u);
    EXPECT_EQ(m_host.created, 1);
    // Numbers that are no port or channel make nothing.
    Run("QVLB_CHANNEL-10,2,65538,57");
    Run("QVLB_CHANNEL-10,2,2,65593");
    EXPECT_EQ(m_host.Calls().size(), 1u);
    EXPECT_EQ(m_host.created, 1);
}

TEST_F(AmxCommandInterpreter, UnknownIgnoredAndUnaddressedCommandsPostNothing)
{
    const std::vector<std::string> commands = {
        "",
        "HELLO",
        "^RFRP-x",
        "ABEEP",
        "ADBEEP",
        "^BMF-5,1,2",
        "^BOR-5,1",
        "^GLH-5,100",
        "@SOU-beep.wav",
        "@AKB-",
        "AKEYR",
        "BTON",
        "!B1",
        "!F1",
        "FONT",
        "!I1",
        "ICON",
        "!C1",
        "^RSR-x,5",
        // Addresses that name no text-address channel; the texts read for them must not leak.
        "^TXT-99,0,Hello",
        "^UNI-99,0,0041",
        "^BMP-99,1,logo",
        "^BCF-99,0,Red",
        "^ANI-99,1,2,3",
        "^ENA-99,1",
        "^TXT-5,0,Hello " /* on port 3 below */,
        "QVLB_TEXT-99,1,row",
        "QVLB_FLIP_ADD-99,1,2,x",
        "QVLB_BITMAP-99,1,icon",
        "QVLB_CLEAR-12",
        "QVLB_CLEAR-13",
        "!TzHello",
        "!T",
        "TEXT99-x",
        "TEXT",
        // The low 16 bits of a number must not pass for another address (65541 = 0x10005).
        "^TXT-65541,0,Hello",
        // A byte above 0x7F folded to 7 bits would read as "^" (0xDE) or "T" (0xD4).
        "\xDETXT-5,0,Hello",
        "^\xD4XT-5,0,Hello",
    };
    for (const std::string& command : commands)
        Run(command, command == "^TXT-5,0,Hello " ? 3 : 1);
    EXPECT_TRUE(m_host.Calls().empty());
    // A list command for a missing list box makes no local channel either.
    Run("QVLB_CHANNEL-99,3,2,55");
    EXPECT_TRUE(m_host.Calls().empty());
    EXPECT_EQ(m_host.created, 0);
    // A null text is nothing to do.
    m_interpreter.Execute(1, nullptr);
    EXPECT_TRUE(m_host.Calls().empty());
}

TEST_F(AmxCommandInterpreter, OldTextCommandsTurnBarsIntoLineFeedsInPlace)
{
    char text[] = "TEXT7-one|two";
    m_interpreter.Execute(1, text);
    EXPECT_EQ(m_host.Calls(), std::vector<std::string>{"SetItemText(4, -1, \"one\ntwo\")"});
    EXPECT_STREQ(text, "TEXT7-one\ntwo");
}

TEST_F(AmxCommandInterpreter, LongHexTextIsCutNotOverflowed)
{
    std::string command = "^UNI-5,0,";
    for (int i = 0; i < 12000; ++i)
        command += "20AC";
    Run(command);
    // 2047 bytes hold 682 three-byte characters.
    std::string euros;
    for (int i = 0; i < 682; ++i)
        euros += "\xE2\x82\xAC";
    EXPECT_EQ(Only(), "SetItemText(3, -1, \"" + euros + "\")");
}
} // namespace
