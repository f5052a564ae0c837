/*
 * Cuts the gateway's byte stream into lines and sorts each line by its first word into either an
 * event of one class or a numbered reply, keeping the rest of the line as text.
 */
#include "devices/buses/cbus/ClipsalGateLine.h"

LineReaderOptions ClipsalGateLine::LineOptions()
{
    return {.ends = "\n", .cap = kMaxLine, .capWholeLines = false, .trimCr = true};
}

bool ClipsalGateLine::Classify(const char* word, size_t length, ClipsalGateLine& line)
{
    if (length == 3 && word[0] == '#' && word[2] == '#' &&
        (word[1] == 'e' || word[1] == 's' || word[1] == 'c'))
    {
        line.kind = ClipsalGateLine::Event;
        line.eventClass = word[1];
        line.code = 0;
        return true;
    }
    if (length == 3 || (length > 3 && word[3] == '-'))
    {
        int32_t code = 0;
        size_t i = 0;
        // Up to nine leading digits are read, so "320-" gives 320; a first word that starts with
        // no digit is no reply.
        for (; i < length && i < 9 && word[i] >= '0' && word[i] <= '9'; ++i)
            code = code * 10 + (word[i] - '0');
        if (i == 0)
            return false;
        line.kind = ClipsalGateLine::Reply;
        line.code = code;
        line.eventClass = 0;
        return true;
    }
    return false;
}

bool ClipsalGateLine::Parse(const std::string& line)
{
    const size_t space = line.find(' ');
    if (space == std::string::npos || !Classify(line.data(), space, *this))
        return false;
    // The text starts just after the first space, so "200 ok" keeps "ok".
    text.assign(line, space + 1);
    return true;
}
