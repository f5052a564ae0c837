#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/LineReader.h"

// One line of the C-Bus gateway server. The server's lines end in CR LF (a lone LF ends one too).
// The first word (up to the first space) says what the line is: "#e#", "#s#", "#c#" an event of
// that class; a word of three characters, or whose fourth is a dash, a numbered reply with the
// decimal number at its start. A line that is neither (a blank line, a first word without a space
// after it, any other word) is passed over, so the lines after it still come.
//
//     CLineReader lines{ClipsalGateLine::LineOptions()};
//     std::string text;
//     ClipsalGateLine line;
//     while (lines.Next(m_in, text))
//         if (line.Parse(text)) Handle(line);
struct ClipsalGateLine
{
    // An unfinished line longer than this is dropped up to its end.
    static constexpr int32_t kMaxLine = 2048;

    enum Kind : uint8_t
    {
        Reply = 1, // a numbered reply: 200, or 320 from "320-..."
        Event = 2, // "#e#", "#s#" or "#c#"
    };
    Kind kind = Reply;
    int32_t code = 0;
    char eventClass = 0; // 'e', 's' or 'c'
    std::string text;    // after the first word's space, up to the CR

    // How the server's text is cut into lines: at LF, one CR before it taken off.
    static LineReaderOptions LineOptions();
    // Reads a line (without its end); false, for a line to pass over.
    bool Parse(const std::string& line);
    // Classifies a first word; false when it makes no line.
    static bool Classify(const char* word, size_t length, ClipsalGateLine& line);
};
