// The line reader from byte tables: each case feeds its chunks one after the other and collects
// every line the reader hands out.
#include "common/InStream.h"
#include "common/LineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One row of the table: `terminators` lists the bytes that each end a line, `cap` is the longest
// line still handed out, and `chunks` are appended in order.
struct LineCase
{
    const char* name;
    const char* terminators;
    int32_t cap;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
};

// Drains every whole line after each append before the next chunk arrives, so a line split over
// chunks passes only if the reader leaves its unfinished bytes in the stream between calls.
std::vector<std::string> Feed(CLineReader& reader, CInStream& stream, const std::vector<std::string>& chunks)
{
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& chunk : chunks)
    {
        stream.Append(chunk.data(), static_cast<int32_t>(chunk.size()));
        while (reader.Next(stream, line))
            lines.push_back(line);
    }
    return lines;
}

// With the two-argument constructor, any terminator byte ends a line, so "\r\n" gives no empty
// line between CR and LF, and NULs and empty lines are dropped. A line longer than the cap is
// dropped up to its terminator even across chunks: "abcdef", "ghij", "kl\n" with cap 4 yields
// nothing before "ok".
TEST(LineReader, Table)
{
    using namespace std::string_literals;
    const std::vector<LineCase> cases = {
        {"crlf lines", "\r\n", 64, {"R:1\r\nR:2\r\n"}, {"R:1", "R:2"}},
        {"line split over chunks", "\r\n", 64, {"ab", "c", "d\r", "\nef\n"}, {"abcd", "ef"}},
        {"empty lines dropped", "\r\n", 64, {"\r\n\r\n\nx\r\r\n"}, {"x"}},
        {"unfinished line waits", "\n", 64, {"abc"}, {}},
        {"semicolon protocol", ";", 64, {"a;b;;c"}, {"a", "b"}},
        {"nul bytes dropped", "\n", 64, {"a\0b\n"s}, {"ab"}},
        {"nul alone is no line", "\n", 64, {"\0\0\n"s, "ok\n"}, {"ok"}},
        {"line at the cap kept", "\n", 4, {"abcd\n"}, {"abcd"}},
        {"line over the cap dropped", "\n", 4, {"abcde\nok\n"}, {"ok"}},
        {"over-long line dropped across chunks", "\n", 4, {"abcdef", "ghij", "kl\nok\n"}, {"ok"}},
        {"over-long tail then terminator", "\n", 4, {"abcde", "\n", "next\n"}, {"next"}},
    };
    for (const LineCase& c : cases)
    {
        CLineReader reader(c.terminators, c.cap);
        // 256 bytes of room hold every case's chunks, so the refusing stream never turns an append
        // away here.
        CInStream stream(CInStream::Refuse, 256);
        EXPECT_EQ(Feed(reader, stream, c.chunks), c.lines) << c.name;
    }
}

struct OptionsCase
{
    const char* name;
    LineReaderOptions options;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    // Shows what the reader leaves behind, e.g. "a;b" with kept ends hands out "a;" and leaves the
    // 1 byte "b".
    int32_t left; // bytes still in the stream at the end
};

// `replies` begins a line only at '?' or '!', drops the junk before it, keeps the '#' end, and
// caps only unfinished lines. In `wrapped`, '?' and '!' restart a line only once '<' has started
// one: "?a#<Q,?b#<c#" drops "?a#", then restarts "<Q," at '?' to give "?b#" and "<c#".
TEST(LineReader, Options)
{
    using namespace std::string_literals;
    const LineReaderOptions crLf{.crLf = true, .cap = 4};
    const LineReaderOptions replies{
        .ends = "#", .starts = "?!", .cap = 4, .capWholeLines = false, .keepEnd = true};
    const LineReaderOptions wrapped{
        .ends = "#", .starts = "<", .restarts = "?!", .cap = 8, .capWholeLines = false, .keepEnd = true};
    const std::vector<OptionsCase> cases = {
        {"defaults keep empty lines and NULs", {}, {"\n\0\nx\n"s}, {"", "\0"s, "x"}, 0},
        {"defaults drop a long whole line", {.cap = 3}, {"abcd\nabc\n"}, {"abc"}, 0},
        {"whole lines over the cap kept", {.cap = 3, .capWholeLines = false}, {"abcdef\n"}, {"abcdef"}, 0},
        {"unfinished line over the cap dropped anyway",
         {.cap = 3, .capWholeLines = false},
         {"abcd", "ef\nok\n"},
         {"ok"},
         0},
        {"end kept", {.ends = ";", .keepEnd = true}, {"a;b"}, {"a;"}, 1},
        {"one CR before the end trimmed",
         {.trimCr = true},
         {"a\r\nb\n\r\r\nc\rd\n"},
         {"a", "b", "\r", "c\rd"},
         0},
        {"crlf: lone CR belongs to the line", crLf, {"a\rb\r\n"}, {"a\rb"}, 0},
        {"crlf: CR and LF in two chunks", crLf, {"ab\r", "\ncd\r\n"}, {"ab", "cd"}, 0},
        {"crlf: bare LF spoils its line", crLf, {"a\nb\r\nok\r\n"}, {"ok"}, 0},
        {"crlf: bare LF seen before the end comes", crLf, {"a\nb", "c\r", "\nok\r\n"}, {"ok"}, 0},
        {"crlf: empty line handed out", crLf, {"\r\n"}, {""}, 0},
        {"crlf: cap plus a CR may wait", crLf, {"abcd\r"}, {}, 5},
        {"crlf: over-long dropped but a last CR", crLf, {"abcdef\r"}, {}, 1},
        {"crlf: over-long line ends at its CR LF", crLf, {"abcdef\r", "\nok\r\n"}, {"ok"}, 0},
        {"starts: junk before a start dropped", replies, {"xx#?a#"}, {"?a#"}, 0},
        {"starts: nothing to start with", replies, {"abc#"}, {}, 0},
        {"starts: a start begins anew", replies, {"?a!b#"}, {"!b#"}, 0},
        {"starts: unfinished keeps from its start", replies, {"xx?ab"}, {}, 3},
        {"starts: over-long loses its start, next start reads", replies, {"?abcd", "?ok#"}, {"?ok#"}, 0},
        {"starts: whole reply over the cap kept", replies, {"?abcdefg#"}, {"?abcdefg#"}, 0},
        {"restarts only inside a started line", wrapped, {"?a#<Q,?b#<c#"}, {"?b#", "<c#"}, 0},
        {"without starts an over-long line is dropped up to its end",
         {.cap = 4},
         {"abcde", "ok\n", "next\n"},
         {"next"},
         0},
    };
    for (const OptionsCase& c : cases)
    {
        CLineReader reader(c.options);
        CInStream stream(CInStream::Refuse, 256);
        EXPECT_EQ(Feed(reader, stream, c.chunks), c.lines) << c.name;
        // Checked for every case so that bytes the reader wrongly keeps or wrongly consumes both
        // fail.
        EXPECT_EQ(stream.Pending(), c.left) << c.name;
    }
}

// Next consumes the line and its terminator, leaves the unfinished "tw" (2 bytes) in the stream,
// and completes it from the next append.
TEST(LineReader, ConsumesWhatItHandsOutAndKeepsAnUnfinishedLine)
{
    CLineReader reader("\n", 64);
    CInStream stream(CInStream::Refuse, 64);
    stream.Append("one\ntw", 6);
    std::string line;
    ASSERT_TRUE(reader.Next(stream, line));
    EXPECT_EQ(line, "one");
    EXPECT_FALSE(reader.Next(stream, line));
    EXPECT_EQ(stream.Pending(), 2);
    stream.Append("o\n", 2);
    ASSERT_TRUE(reader.Next(stream, line));
    EXPECT_EQ(line, "two");
    EXPECT_EQ(stream.Pending(), 0);
}

// With cap 2 and no terminator, "abcdef" puts the reader in its dropping state. Reset clears that
// state apart from the stream's own Reset; left set, "ok\n" would end the dropped line as its
// tail, as in the over-long cases above.
TEST(LineReader, ResetForgetsALineBeingDropped)
{
    CLineReader reader("\n", 2);
    CInStream stream(CInStream::Refuse, 64);
    std::string line;
    stream.Append("abcdef", 6);
    EXPECT_FALSE(reader.Next(stream, line));
    EXPECT_TRUE(reader.IsDropping());
    // The link dropped: what comes after the reconnect is a fresh line.
    reader.Reset();
    stream.Reset();
    stream.Append("ok\n", 3);
    ASSERT_TRUE(reader.Next(stream, line));
    EXPECT_EQ(line, "ok");
}
} // namespace
