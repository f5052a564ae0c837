// The gateway server's texts: line cutting, event lines, network lines and the command lines.
#include "common/InStream.h"
#include "common/LineReader.h"
#include "devices/buses/cbus/ClipsalGateLine.h"
#include "devices/buses/cbus/ClipsalGateText.h"
#include "devices/buses/cbus/ClipsalHvacZone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Appends `text` to the stream and hands back every complete line the reader yields that `Parse`
// accepts. A line with no line end stays pending in the stream for the next call. The one `line`
// object is reused, and each accepted parse is pushed as a copy.
std::vector<ClipsalGateLine> Feed(CLineReader& reader, CInStream& stream, const std::string& text)
{
    stream.Append(text.data(), static_cast<int32_t>(text.size()));
    std::vector<ClipsalGateLine> lines;
    std::string read;
    ClipsalGateLine line;
    while (reader.Next(stream, read))
    {
        if (line.Parse(read))
            lines.push_back(line);
    }
    return lines;
}

// Of the nine input lines, only the 201, the 320 (split by '-' instead of a space), the `#s#`
// event and the 135 survive. The empty line, the plain text, the bare 200 and the `#x#` line are
// skipped.
TEST(ClipsalGateLineReader, ClassifiesRepliesAndEventsAndSkipsOtherLines)
{
    CLineReader reader(ClipsalGateLine::LineOptions());
    CInStream stream(CInStream::Refuse, 8192);
    auto lines =
        Feed(reader, stream,
             "201 Service ready\r\n\r\nhello world\r\n200\r\n320-Network net:254 a=1 b=x State=ok\r\n"
             "#s# lighting on //P/254/56/1\r\n#x# skipped\r\n135 no networks found\r\n300 partial");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].kind, ClipsalGateLine::Reply);
    EXPECT_EQ(lines[0].code, 201);
    EXPECT_EQ(lines[0].text, "Service ready");
    EXPECT_EQ(lines[1].code, 320);
    EXPECT_EQ(lines[1].text, "net:254 a=1 b=x State=ok");
    EXPECT_EQ(lines[2].kind, ClipsalGateLine::Event);
    EXPECT_EQ(lines[2].eventClass, 's');
    EXPECT_EQ(lines[2].text, "lighting on //P/254/56/1");
    EXPECT_EQ(lines[3].code, 135);
    EXPECT_EQ(lines[3].text, "no networks found");
    // The unfinished line waits; once too long it is dropped up to its end.
    EXPECT_EQ(stream.Pending(), 11);
    // The 11 pending bytes plus kMaxLine more make the line too long, so the reader drops them and
    // pending falls to 0. The "yyy" that arrives next still belongs to that line and is dropped up
    // to its CRLF, leaving only "200 OK".
    EXPECT_TRUE(Feed(reader, stream, std::string(ClipsalGateLine::kMaxLine, 'x')).empty());
    EXPECT_EQ(stream.Pending(), 0);
    lines = Feed(reader, stream, "yyy\r\n200 OK\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].code, 200);
}

// "on" gives command 0x79 and level 255. A `#name=` token or a number after the address adds no
// value here, so valueCount stays 0.
TEST(ClipsalGateEvent, WordsAddressAndValues)
{
    ClipsalGateEvent e;
    ASSERT_TRUE(e.Parse("lighting on //P/254/56/1 #sourceunit=12 99"));
    EXPECT_EQ(e.applicationName, "lighting");
    EXPECT_EQ(e.command, 0x79);
    EXPECT_EQ(e.level, 255);
    ASSERT_TRUE(e.addressed);
    EXPECT_EQ(e.project, "P");
    EXPECT_EQ(e.network, 254);
    EXPECT_EQ(e.application, 56);
    EXPECT_EQ(e.group, 1);
    EXPECT_EQ(e.valueCount, 0u);

    // A leading lone `#` is skipped before the application word. The test expects the first value
    // to be 2 with bits 1 and 8 added, which match zones 0 and 3 of `#zones=,0,3`. The second
    // value is 33 from `#level=`, and the 7 stores nothing.
    ASSERT_TRUE(e.Parse("# aircon set_zone_hvac_mode //P/254/172/0 2 #zones=,0,3 7 #level=33"));
    EXPECT_EQ(e.applicationName, "aircon");
    EXPECT_EQ(e.command, 47);
    ASSERT_EQ(e.valueCount, 2u);
    EXPECT_EQ(e.values[0], 2 | 1 | 8);
    EXPECT_EQ(e.values[1], 33);

    // Numbers past 255 make no address; values stop at the bound.
    ASSERT_TRUE(e.Parse("lighting on //P/999/56/1"));
    // The parse still succeeds; only the address is refused.
    EXPECT_FALSE(e.addressed);
    ASSERT_TRUE(e.Parse("lighting on //P/254/56/1000"));
    EXPECT_FALSE(e.addressed);
    std::string many = "lighting ramp //P/1/56/2";
    for (int i = 0; i < 40; ++i)
        many += " 7";
    ASSERT_TRUE(e.Parse(many));
    // Forty numbers are cut to kMaxValues with no failure.
    EXPECT_EQ(e.valueCount, ClipsalGateEvent::kMaxValues);
    // An application word with no command fails, as does an empty line.
    EXPECT_FALSE(e.Parse("lighting"));
    EXPECT_FALSE(e.Parse(""));
}

TEST(ClipsalGateText, NetworkLines)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint8_t network;
        uint8_t state;
    };
    // The states map as ok → 1, sync → 2, error → 0 and new → 3. A network number past 255 or a
    // missing `net:` part fails.
    const Case cases[] = {
        {"Network net:254 a=1 b=x State=ok", true, 254, 1},
        {"Network net:3 a=1 b=x State=sync", true, 3, 2},
        {"Network net:3 a=1 b=x State=error", true, 3, 0},
        {"Network net:3 a=1 b=x State=new", true, 3, 3},
        {"Network net:300 a=1 b=x State=ok", false, 0, 0},
        {"Network", false, 0, 0},
        {"Networks net:1", true, 0, 0},
    };
    for (const Case& c : cases)
    {
        uint8_t network = 0, state = 0;
        const bool ok = ClipsalGateText::ParseNetworkLine(c.text, network, state);
        // Any text starting with "Networks" must be refused, whatever its row's `ok` field says.
        if (std::string(c.text).rfind("Networks", 0) == 0)
        {
            EXPECT_FALSE(ok);
            continue;
        }
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(network, c.network);
            EXPECT_EQ(state, c.state);
        }
    }
}

TEST(ClipsalGateText, CommandLines)
{
    // OnOff writes the group with at least two digits, while Ramp below writes it as is and ends
    // with a zero time "0s".
    EXPECT_EQ(ClipsalGateText::OnOff("P", 254, 56, 1, false), "off //P/254/56/01\r\n");
    EXPECT_EQ(ClipsalGateText::OnOff("P", 254, 56, 123, true), "on //P/254/56/123\r\n");
    EXPECT_EQ(ClipsalGateText::Ramp("P", 254, 56, 1, 57), "ramp //P/254/56/1 57 0s\r\n");
    // Bits 0 and 3 of the mask become the list "0,0,3".
    EXPECT_EQ(ClipsalGateText::ZoneList(0x09), "0,0,3");
    ClipsalHvacZone zone;
    zone.bytes[0] = 2;
    zone.bytes[2] = 1;
    zone.bytes[3] = 3;
    zone.bytes[21] = 1;
    zone.bytes[15] = 5;
    // Field 1 builds a set_zone_hvac_mode line from the zone bytes, with a double space after the
    // address.
    EXPECT_EQ(ClipsalGateText::Aircon("P", 254, zone, 1, 1, 0),
              "aircon set_zone_hvac_mode //P/254/172  2 0,0 3 0 0 0 0 0 256 5\r\n");
    zone.bytes[25] = 1;
    // With bytes[25] set, field 23 gives set_ward_on with the value 9, while field 10 gives an
    // empty string, meaning no line.
    EXPECT_EQ(ClipsalGateText::Aircon("P", 254, zone, 23, 1, 9), "aircon set_ward_on //P/254/172 9\r\n");
    EXPECT_EQ(ClipsalGateText::Aircon("P", 254, zone, 10, 1, 9), "");
}
} // namespace
