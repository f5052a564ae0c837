#pragma once
#include <cstdint>
#include <string>

class CInStream;

// How a CLineReader cuts its protocol's text. The defaults read lines that end in LF, keep them
// as they are (empty ones and NUL bytes too) and drop any line longer than 1024 bytes.
struct LineReaderOptions
{
    // The bytes that end a line, any one of them (NUL-terminated list, not empty).
    const char* ends = "\n";
    // A line ends only at the pair CR LF (`ends` is then not read). A CR without its LF is part
    // of the line; a line holding a bare LF can be no line of such a protocol, so it is dropped up
    // to its CR LF.
    bool crLf = false;
    // When set, a line begins at one of these bytes, which is part of it; bytes before one are
    // dropped, and a start byte inside a line begins the line anew there.
    const char* starts = nullptr;
    // Bytes that begin a line anew only once one has begun (a reply inside an envelope).
    const char* restarts = nullptr;
    // The longest line kept, in bytes (NULs not counted when they are taken out), at least 1.
    int32_t cap = 1024;
    // Whether a whole line longer than the cap is dropped too; when false only an unfinished one
    // is, so the cap bounds what waits in the stream rather than what is handed out.
    bool capWholeLines = true;
    // The end byte stays at the end of the line handed out.
    bool keepEnd = false;
    // One CR just before the end is taken off (lines that end in LF or CR LF alike).
    bool trimCr = false;
    // Empty lines are not handed out (so "\r\n" with both bytes as ends gives one line).
    bool skipEmpty = false;
    // NUL bytes are taken out of a line, so a line is a C text too.
    bool skipNul = false;
};

// Cuts a text protocol's received bytes into lines. It reads from the front of the driver's
// CInStream and consumes what it hands out, so the stream only ever holds an unfinished line.
//
// An unfinished line that grows past the cap can never be kept. Without start bytes it is dropped
// up to and including its end, however its bytes arrive; with start bytes its start byte is
// dropped and the search goes on behind it, so the next start byte is the next line.
//
// Use in a driver (transport thread, OnReceive):
//
//     // member: CLineReader m_lines{"\r\n", 1024};  CInStream m_in{CInStream::Refuse, 4096};
//     m_in.Append(bytes, static_cast<int32_t>(length));
//     std::string line;
//     while (m_lines.Next(m_in, line))
//         OnLine(line.c_str());
//
// Keep the stream's capacity above the cap: a stream that refuses bytes loses part of a line.
// The reader has no lock: one thread (the one that appends) uses it. Reset() on a lost link.
class CLineReader
{
public:
    explicit CLineReader(const LineReaderOptions& options);
    // Plain text lines: `terminators` end a line (any one of them), empty lines and NUL bytes are
    // dropped, and so is every line longer than `cap`.
    CLineReader(const char* terminators, int32_t cap);

    // The next whole line in `line` (its end taken off unless kept); false when the stream holds
    // no whole line yet. Consumes the line, its end and every junk byte before it.
    bool Next(CInStream& stream, std::string& line);

    // Forgets a line being dropped (after a lost link, when the stream is emptied as well).
    void Reset() { m_dropping = false; }
    bool IsDropping() const { return m_dropping; }

private:
    // Where the line at the front of the stream begins and ends (-1: not found), and whether a
    // bare LF spoils it.
    struct Span
    {
        int32_t begin = -1;
        int32_t end = -1;
        bool spoiled = false;
    };

    Span Find(const uint8_t* bytes, int32_t pending) const;
    bool IsEnd(const uint8_t* bytes, int32_t at, int32_t pending) const;
    // The bytes of the unfinished line that count against the cap.
    int32_t Counted(const uint8_t* bytes, int32_t length) const;
    // False when the unfinished line waits for more bytes; true when the search goes on.
    bool TakeUnfinished(CInStream& stream, const Span& span, const uint8_t* bytes, int32_t pending);
    void Copy(const uint8_t* bytes, int32_t length, std::string& line) const;

    std::string m_ends;
    std::string m_starts;
    std::string m_restarts;
    LineReaderOptions m_options;
    // True while the rest of an unusable line is being dropped up to its end.
    bool m_dropping = false;
};
