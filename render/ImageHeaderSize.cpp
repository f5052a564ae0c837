#include "render/ImageHeaderSize.h"

#include <algorithm>
#include <cstring>

namespace
{
uint32_t LittleEndian16(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0] | bytes[1] << 8);
}

uint32_t LittleEndian32(const uint8_t* bytes)
{
    return LittleEndian16(bytes) | LittleEndian16(bytes + 2) << 16;
}

uint32_t BigEndian16(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 8 | bytes[1];
}

uint32_t BigEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

uint32_t LittleEndian24(const uint8_t* bytes)
{
    return LittleEndian16(bytes) | static_cast<uint32_t>(bytes[2]) << 16;
}

// A PNG begins with its 8-byte signature and the IHDR chunk (length, "IHDR", width, height as
// big-endian words); the decoder accepts no other first chunk.
// The chunks (length, type, data, CRC) must lie within the bytes up to IEND or the end: the
// decoder reads a chunk whole before it looks at it, and a 260-byte file whose text chunk claims
// 1.5 GB kept it busy for 14 s.
bool PngChunksWithinBytes(const uint8_t* bytes, uint32_t length)
{
    uint32_t at = 8;
    while (length - at >= 8)
    {
        const uint32_t chunk = BigEndian32(bytes + at);
        if (chunk > length - at - 8 || length - at - 8 - chunk < 4)
            return false;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + chunk;
    }
    return true;
}

} // namespace

namespace image_header
{
// FreeImage cannot read a GIF's header alone, and a GIF of a few bytes may claim 65535 x 65535
// pixels. Its size is read here: the logical screen and the first image (which is the one
// decoded), whichever is larger in each direction. False when the bytes end first.
bool ReadGifSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height)
{
    if (length < 13)
        return false;
    uint32_t screenWidth = LittleEndian16(bytes + 6);
    uint32_t screenHeight = LittleEndian16(bytes + 8);
    uint32_t at = 13;
    if ((bytes[10] & 0x80) != 0)
        at += 3u << ((bytes[10] & 7) + 1);
    // Skip extension blocks (0x21, label, sub-blocks ending with a zero length) up to the first
    // image descriptor (0x2C, left, top, width, height).
    while (at < length && bytes[at] == 0x21)
    {
        at += 2;
        while (at < length && bytes[at] != 0)
            at += 1u + bytes[at];
        ++at;
    }
    if (at + 9 > length || bytes[at] != 0x2C)
        return false;
    width = static_cast<int32_t>(std::max(screenWidth, LittleEndian16(bytes + at + 5)));
    height = static_cast<int32_t>(std::max(screenHeight, LittleEndian16(bytes + at + 7)));
    return true;
}

bool ReadPngSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height)
{
    if (length < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0 || !PngChunksWithinBytes(bytes, length))
        return false;
    const uint32_t w = BigEndian32(bytes + 16);
    const uint32_t h = BigEndian32(bytes + 20);
    if (w > 0x7FFFFFFFu || h > 0x7FFFFFFFu)
        return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

// A BMP: a 14-byte file header ("BM"), then an info header whose first word is its own size.
// FreeImage reads the info header without checking that the bytes hold it (40 bytes at least
// for every kind but the 12-byte OS/2 one), so a cut header would give it a size from memory
// nobody wrote: the bytes must hold the whole header. OS/2 1.x headers carry 16-bit sizes, the
// others 32-bit signed ones, a negative height meaning rows stored top-down.
bool ReadBmpSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height)
{
    if (length < 18 || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const uint32_t infoSize = LittleEndian32(bytes + 14);
    if (infoSize == 12)
    {
        if (length < 14 + 12)
            return false;
        width = static_cast<int32_t>(LittleEndian16(bytes + 18));
        height = static_cast<int32_t>(LittleEndian16(bytes + 20));
        return true;
    }
    const bool known = infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 ||
                       infoSize == 108 || infoSize == 124;
    if (!known || length < 14 + infoSize)
        return false;
    const int32_t w = static_cast<int32_t>(LittleEndian32(bytes + 18));
    const int32_t h = static_cast<int32_t>(LittleEndian32(bytes + 22));
    if (h == INT32_MIN)
        return false;
    width = w;
    height = h < 0 ? -h : h;
    return true;
}

// A JPEG's size is in its frame header (an SOF marker: length, precision, height, width), found by
// walking the markers from the start as the decoder does: bytes between segments that are not a
// marker are passed over, fill bytes (0xFF) before a marker too. The image library's header-only
// load cannot be used for this: a 257-byte progressive JPEG claiming 58111 x 65275 pixels made it
// take 7.4 GB and 16 s. False when the bytes end, or a scan or the end of the image comes, first.
bool ReadJpegSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height)
{
    if (length < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    uint32_t at = 2;
    for (;;)
    {
        while (at < length && bytes[at] != 0xFF)
            ++at;
        while (at < length && bytes[at] == 0xFF)
            ++at;
        if (at >= length)
            return false;
        const uint8_t marker = bytes[at++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // a stuffed zero, TEM or a restart marker: no segment follows
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA)
            return false; // a second start, the end or a scan before any frame header
        if (length - at < 2)
            return false;
        const uint32_t segment = BigEndian16(bytes + at);
        if (segment < 2 || segment > length - at)
            return false;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame)
        {
            if (segment < 8)
                return false;
            height = static_cast<int32_t>(BigEndian16(bytes + at + 3));
            width = static_cast<int32_t>(BigEndian16(bytes + at + 5));
            return true;
        }
        at += segment;
    }
}

// A TGA starts with an 18-byte header: ID length, colour-map type, image type, the colour-map
// fields (first entry, length, entry bits) and the image fields (x and y origin,
// width, height, pixel depth, descriptor). The ID field and the colour map must lie within the
// bytes, since the decoder reads them before the pixels.
bool ReadTgaSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height)
{
    if (length < 18)
        return false;
    const uint8_t mapType = bytes[1];
    const uint8_t imageType = bytes[2];
    const bool knownType = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 ||
                           imageType == 10 || imageType == 11;
    const uint8_t depth = bytes[16];
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    if (mapType > 1 || !knownType || !knownDepth)
        return false;
    const uint64_t mapBytes = mapType == 1 ? uint64_t{LittleEndian16(bytes + 5)} * ((bytes[7] + 7u) / 8u) : 0;
    if (18u + bytes[0] + mapBytes > length)
        return false;
    width = static_cast<int32_t>(LittleEndian16(bytes + 12));
    height = static_cast<int32_t>(LittleEndian16(bytes + 14));
    return true;
}

namespace
{
// One directory entry's first value when it is a SHORT or a LONG held in the entry itself.
bool TiffEntryValue(const uint8_t* entry, bool little, uint32_t& value)
{
    auto u16 = [little](const uint8_t* p) { return little ? LittleEndian16(p) : BigEndian16(p); };
    auto u32 = [little](const uint8_t* p) { return little ? LittleEndian32(p) : BigEndian32(p); };
    const uint32_t type = u16(entry + 2);
    const uint32_t count = u32(entry + 4);
    if (count == 0)
        return false;
    if (type == 3 && count <= 2)
    {
        value = u16(entry + 8);
        return true;
    }
    if (type == 4 && count == 1)
    {
        value = u32(entry + 8);
        return true;
    }
    return false;
}

// Bits per sample may be one value per sample, stored beyond the entry when there are more than
// two: every one is read and the largest kept.
bool TiffBitsPerSample(const uint8_t* bytes, uint32_t length, const uint8_t* entry, bool little,
                       uint32_t& bits)
{
    auto u16 = [little](const uint8_t* p) { return little ? LittleEndian16(p) : BigEndian16(p); };
    auto u32 = [little](const uint8_t* p) { return little ? LittleEndian32(p) : BigEndian32(p); };
    const uint32_t count = u32(entry + 4);
    if (u16(entry + 2) != 3 || count == 0 || count > 64)
        return false;
    const uint8_t* values = entry + 8;
    if (count > 2)
    {
        const uint32_t at = u32(entry + 8);
        if (at > length || (length - at) / 2 < count)
            return false;
        values = bytes + at;
    }
    bits = 0;
    for (uint32_t i = 0; i < count; i++)
        bits = std::max(bits, u16(values + 2 * i));
    return true;
}

// The pixel layouts the decoder turns into a bitmap of its own kinds: grey or palette pictures
// of 1 to 32 bits, grey with alpha, and colour with or without alpha of 8, 16 or 32 bits a
// sample. It stops on an assertion for other layouts (eight samples of one bit, say) instead of
// refusing them.
bool TiffLayoutDecodable(uint32_t samples, uint32_t bits)
{
    switch (samples)
    {
    case 1:
        return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 32;
    case 2:
        return bits == 8 || bits == 16;
    case 3:
    case 4:
        return bits == 8 || bits == 16 || bits == 32;
    default:
        return false;
    }
}
} // namespace

// A TIFF: byte order ("II" or "MM"), 42, the offset of the first directory; the directory holds a
// count and 12-byte entries (tag, type, count, value or offset). The decoder reads the first
// directory. Its tags must rise strictly, as the format requires: the decoder sorts a directory
// out of order and keeps the first of two equal tags, so a reader of such a directory could find
// a size and a layout other than the ones decoded. Width and height must be there; tiles are read
// whole, so a tile counts as large as the image; the samples and their bits must make a layout
// the decoder knows. BigTIFF (43) is not read.
bool ReadTiffSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height)
{
    if (length < 8)
        return false;
    const bool little = bytes[0] == 'I' && bytes[1] == 'I';
    if (!little && !(bytes[0] == 'M' && bytes[1] == 'M'))
        return false;
    auto u16 = [little](const uint8_t* p) { return little ? LittleEndian16(p) : BigEndian16(p); };
    auto u32 = [little](const uint8_t* p) { return little ? LittleEndian32(p) : BigEndian32(p); };
    const uint32_t directory = u32(bytes + 4);
    if (u16(bytes + 2) != 42 || directory < 8 || directory > length - 2)
        return false;
    const uint32_t entries = u16(bytes + directory);
    if (entries == 0 || (length - directory - 2) / 12 < entries)
        return false;
    uint32_t imageWidth = 0, imageHeight = 0, tileWidth = 0, tileHeight = 0;
    uint32_t samples = 1, bits = 1;
    uint32_t previousTag = 0;
    for (uint32_t i = 0; i < entries; i++)
    {
        const uint8_t* entry = bytes + directory + 2 + 12 * i;
        const uint32_t tag = u16(entry);
        if (i > 0 && tag <= previousTag)
            return false;
        previousTag = tag;
        bool read = true;
        if (tag == 256)
            read = TiffEntryValue(entry, little, imageWidth);
        else if (tag == 257)
            read = TiffEntryValue(entry, little, imageHeight);
        else if (tag == 258)
            read = TiffBitsPerSample(bytes, length, entry, little, bits);
        else if (tag == 277)
            read = TiffEntryValue(entry, little, samples);
        else if (tag == 322)
            read = TiffEntryValue(entry, little, tileWidth);
        else if (tag == 323)
            read = TiffEntryValue(entry, little, tileHeight);
        if (!read)
            return false;
    }
    if (imageWidth == 0 || imageHeight == 0 || !TiffLayoutDecodable(samples, bits))
        return false;
    const uint32_t w = std::max(imageWidth, tileWidth);
    const uint32_t h = std::max(imageHeight, tileHeight);
    if (w > 0x7FFFFFFFu || h > 0x7FFFFFFFu)
        return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

// An icon: reserved 0, type 1, the image count, then 16 bytes per image (the first is the one
// decoded; its offset is at 12). The decoder reads the whole directory and, at the first image,
// either a PNG or a 40-byte BMP info header whose height counts the colour and the mask rows
// (so the picture is half as high). Both must lie within the bytes: the decoder reads them
// without checking, and a cut one gives it a size from memory nobody wrote.
bool ReadIcoSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height)
{
    if (length < 6 || LittleEndian16(bytes) != 0 || LittleEndian16(bytes + 2) != 1)
        return false;
    const uint32_t count = LittleEndian16(bytes + 4);
    if (count == 0 || (length - 6) / 16 < count)
        return false;
    const uint32_t at = LittleEndian32(bytes + 6 + 12);
    if (at >= length)
        return false;
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (length - at >= 8 && std::memcmp(bytes + at, kPngSignature, 8) == 0)
        return ReadPngSize(bytes + at, length - at, width, height);
    if (length - at < 40)
        return false;
    const uint32_t bitCount = LittleEndian16(bytes + at + 14);
    const bool knownDepth =
        bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
    if (!knownDepth)
        return false;
    width = static_cast<int32_t>(LittleEndian32(bytes + at + 4));
    height = static_cast<int32_t>(LittleEndian32(bytes + at + 8)) / 2;
    return true;
}

// A PCX: a 128-byte header (maker 0x0A, version, encoding, bits per plane, the window xmin,
// ymin, xmax, ymax, ..., planes at 65, bytes per line at 66) read whole by the decoder. The
// decoder's line buffer is bytes per line times planes: at most four planes are read.
bool ReadPcxSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height)
{
    if (length < 128 || bytes[0] != 0x0A || bytes[2] > 1)
        return false;
    const uint8_t bits = bytes[3];
    const uint8_t planes = bytes[65];
    if ((bits != 1 && bits != 2 && bits != 4 && bits != 8) || planes == 0 || planes > 4)
        return false;
    const uint32_t xMin = LittleEndian16(bytes + 4);
    const uint32_t yMin = LittleEndian16(bytes + 6);
    const uint32_t xMax = LittleEndian16(bytes + 8);
    const uint32_t yMax = LittleEndian16(bytes + 10);
    if (xMax < xMin || yMax < yMin)
        return false;
    width = static_cast<int32_t>(xMax - xMin + 1);
    height = static_cast<int32_t>(yMax - yMin + 1);
    return true;
}

namespace
{
// The next number of a PNM header as the decoder reads it: anything that is no digit is passed
// over, '#' starts a comment that ends at a line feed, and the digits that follow make the
// number. The character that ends the number is taken with it and never looked at: a '#' right
// behind a number starts no comment for the decoder, which then reads the comment's digits as the
// next number. False when the bytes end before a digit, or the number is beyond any picture's size.
bool NextPnmNumber(const uint8_t* bytes, uint32_t length, uint32_t& at, uint32_t& number)
{
    while (at < length && (bytes[at] < '0' || bytes[at] > '9'))
    {
        if (bytes[at] == '#')
            while (at < length && bytes[at] != '\n')
                ++at;
        if (at < length)
            ++at;
    }
    if (at >= length)
        return false;
    number = 0;
    while (at < length && bytes[at] >= '0' && bytes[at] <= '9')
    {
        number = number * 10 + static_cast<uint32_t>(bytes[at] - '0');
        if (number > 99999999u)
            return false;
        ++at;
    }
    if (at < length)
        ++at;
    return true;
}
} // namespace

// PBM, PGM and PPM: "P1" to "P6", then the width and the height as decimal text.
bool ReadPnmSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height)
{
    if (length < 3 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6')
        return false;
    uint32_t at = 2;
    uint32_t w = 0;
    uint32_t h = 0;
    if (!NextPnmNumber(bytes, length, at, w) || !NextPnmNumber(bytes, length, at, h))
        return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

// A WebP: "RIFF", size, "WEBP", then the first chunk (four-letter type, size, data at 20). A lossy
// "VP8 " frame holds a 3-byte frame tag, the start code 9D 01 2A and the 14-bit width and height;
// a lossless "VP8L" one the signature 0x2F and the width - 1 and height - 1 in 14 bits each; an
// extended "VP8X" header flags, 3 reserved bytes and the canvas width - 1 and height - 1 in 24 bits
// each (the frames of an extended file lie within its canvas).
bool ReadWebpSize(const uint8_t* bytes, uint32_t length, int32_t& width, int32_t& height)
{
    if (length < 20 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WEBP", 4) != 0)
        return false;
    const uint8_t* chunk = bytes + 12;
    if (std::memcmp(chunk, "VP8 ", 4) == 0)
    {
        if (length < 30 || bytes[23] != 0x9D || bytes[24] != 0x01 || bytes[25] != 0x2A)
            return false;
        width = static_cast<int32_t>(LittleEndian16(bytes + 26) & 0x3FFF);
        height = static_cast<int32_t>(LittleEndian16(bytes + 28) & 0x3FFF);
        return true;
    }
    if (std::memcmp(chunk, "VP8L", 4) == 0)
    {
        if (length < 25 || bytes[20] != 0x2F)
            return false;
        const uint32_t bits = LittleEndian32(bytes + 21);
        width = static_cast<int32_t>((bits & 0x3FFF) + 1);
        height = static_cast<int32_t>(((bits >> 14) & 0x3FFF) + 1);
        return true;
    }
    if (std::memcmp(chunk, "VP8X", 4) == 0)
    {
        if (length < 30)
            return false;
        width = static_cast<int32_t>(LittleEndian24(bytes + 24) + 1);
        height = static_cast<int32_t>(LittleEndian24(bytes + 27) + 1);
        return true;
    }
    return false;
}
} // namespace image_header
