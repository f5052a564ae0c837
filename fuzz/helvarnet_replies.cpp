// Feeds arbitrary bytes, in chunks whose sizes the input chooses, to the HelvarNet reply reader
// (plain or internal, as the first byte says) and every reply to the field parser: a reply runs
// from a start character to its '#', and the stream never holds more than the longest reply.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/InStream.h"
#include "common/LineReader.h"
#include "devices/buses/helvar/HelvarNetCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool internal = (data[0] & 1) != 0;
    CLineReader reader(CHelvarNetCodec::ReplyOptions(internal));
    // An internal reply may be handed out from its envelope's '<' or from its body's start.
    const std::string starts = internal ? "<?!" : "?!";
    CInStream stream(CInStream::Refuse, 2 * CHelvarNetCodec::kMaxReply + 2);
    std::string reply;
    size_t at = 1;
    while (at < size)
    {
        size_t chunk = 1 + data[at] % 128;
        ++at;
        if (chunk > size - at)
            chunk = size - at;
        if (!stream.Append(data + at, static_cast<int32_t>(chunk)))
            abort();
        at += chunk;
        while (reader.Next(stream, reply))
        {
            if (reply.size() < 2 || starts.find(reply[0]) == std::string::npos || reply.back() != '#')
                abort();
            HelvarNetReply fields;
            if (CHelvarNetCodec::ParseReply(reply.data(), reply.size(), fields) &&
                fields.error != (reply[0] == '!'))
                abort();
        }
        if (stream.Pending() > CHelvarNetCodec::kMaxReply)
            abort();
    }
    return 0;
}
