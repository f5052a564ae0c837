/*
 * Splits the pending bytes of a CInStream into lines as LineReaderOptions say: Find locates where
 * a line begins (the read position, or a start byte when start bytes are set) and where it ends (a
 * terminator byte or CR LF), and Next drops the bytes before the begin, copies the line out and
 * consumes it with its end. An unfinished line goes to TakeUnfinished, which enforces the cap.
 * m_dropping survives between calls, so a line whose front was dropped is also discarded when its
 * end arrives.
 */
#include "common/LineReader.h"

#include "common/InStream.h"

namespace
{
std::string Text(const char* text)
{
    return text ? text : "";
}

bool IsIn(const std::string& set, uint8_t byte)
{
    // A zero byte never matches, so a byte list cannot name NUL.
    return byte != 0 && set.find(static_cast<char>(byte)) != std::string::npos;
}

LineReaderOptions PlainLines(const char* terminators, int32_t cap)
{
    return {.ends = terminators, .cap = cap, .skipEmpty = true, .skipNul = true};
}
} // namespace

CLineReader::CLineReader(const LineReaderOptions& options)
    : m_ends(Text(options.ends)), m_starts(Text(options.starts)), m_restarts(Text(options.restarts)),
      m_options(options)
{
    if (m_options.cap < 1)
        m_options.cap = 1;
    // The byte lists live in the strings above; the caller's texts may go.
    m_options.ends = m_options.starts = m_options.restarts = nullptr;
}

CLineReader::CLineReader(const char* terminators, int32_t cap) : CLineReader(PlainLines(terminators, cap)) {}

bool CLineReader::IsEnd(const uint8_t* bytes, int32_t at, int32_t pending) const
{
    // A CR as the last buffered byte is no end yet; the line waits for the LF.
    if (m_options.crLf)
        return bytes[at] == '\r' && at + 1 < pending && bytes[at + 1] == '\n';
    return IsIn(m_ends, bytes[at]);
}

CLineReader::Span CLineReader::Find(const uint8_t* bytes, int32_t pending) const
{
    Span span;
    const bool started = m_starts.empty();
    if (started)
        span.begin = 0;
    for (int32_t i = 0; i < pending; ++i)
    {
        const uint8_t byte = bytes[i];
        // With start bytes set, a start byte begins the line anew wherever it is seen, and a
        // restart byte does so only after a line has begun; either one clears spoiled.
        if (!started && (IsIn(m_starts, byte) || (span.begin >= 0 && IsIn(m_restarts, byte))))
        {
            span.begin = i;
            span.spoiled = false;
        }
        else if (span.begin >= 0 && IsEnd(bytes, i, pending))
        {
            span.end = i;
            break;
        }
        else if (m_options.crLf && byte == '\n')
            span.spoiled = true;
    }
    return span;
}

int32_t CLineReader::Counted(const uint8_t* bytes, int32_t length) const
{
    if (!m_options.skipNul)
        return length;
    int32_t counted = 0;
    for (int32_t i = 0; i < length; ++i)
        counted += bytes[i] != 0;
    return counted;
}

bool CLineReader::TakeUnfinished(CInStream& stream, const Span& span, const uint8_t* bytes, int32_t pending)
{
    // A CR at the back may begin the CR LF that ends the line: the line may be that much longer.
    const int32_t endTail = m_options.crLf ? 1 : 0;
    // With a cap of 10 and CR LF, 11 counted bytes may wait, since the last may be the CR.
    const bool overLong = Counted(bytes, pending) > m_options.cap + endTail;
    // With start bytes, an over-long line gives up its start byte and Next searches again from the
    // next start; a shorter one waits.
    if (!m_starts.empty())
    {
        // The start byte goes; the next start behind it begins the next line.
        if (overLong)
            stream.Skip(1);
        return overLong;
    }
    // Without start bytes, a line that is spoiled or over the cap is dropped now and, through
    // m_dropping, as the rest arrives; only a trailing CR is kept so that a following LF still
    // ends it.
    if (m_dropping || span.spoiled || overLong)
    {
        // Dropped now and as the rest comes, all but that CR.
        m_dropping = true;
        const bool keepCr = endTail > 0 && bytes[pending - 1] == '\r';
        stream.Skip(keepCr ? pending - 1 : pending);
    }
    return false;
}

void CLineReader::Copy(const uint8_t* bytes, int32_t length, std::string& line) const
{
    if (m_options.trimCr && length > 0 && bytes[length - 1] == '\r')
        --length;
    line.clear();
    for (int32_t i = 0; i < length; ++i)
    {
        if (bytes[i] != 0 || !m_options.skipNul)
            line.push_back(static_cast<char>(bytes[i]));
    }
}

bool CLineReader::Next(CInStream& stream, std::string& line)
{
    for (;;)
    {
        const uint8_t* bytes = stream.ReadPos();
        int32_t pending = stream.Pending();
        if (pending == 0)
            return false;
        Span span = Find(bytes, pending);
        if (span.begin < 0)
        {
            // Nothing here can begin a line.
            stream.Skip(pending);
            return false;
        }
        stream.Skip(span.begin);
        bytes += span.begin;
        pending -= span.begin;
        if (span.end < 0)
        {
            if (TakeUnfinished(stream, span, bytes, pending))
                continue;
            return false;
        }
        const int32_t end = span.end - span.begin;
        // Dropping mode ends at each line end, and the line that just ended is discarded.
        const bool dropped = m_dropping;
        m_dropping = false;
        const int32_t endLength = m_options.crLf ? 2 : 1;
        Copy(bytes, m_options.keepEnd ? end + endLength : end, line);
        stream.Skip(end + endLength);
        const bool overLong = m_options.capWholeLines && static_cast<int32_t>(line.size()) > m_options.cap;
        // A discarded line does not end the call: the loop goes on to look for the next one.
        if (dropped || span.spoiled || overLong || (m_options.skipEmpty && line.empty()))
            continue;
        return true;
    }
}
