/*
 * Builds image inputs for decoder tests. MakePicture runs the ImageMagick convert tool with a
 * fixed recipe chosen by file name, writes the result into the given folder and reads the bytes
 * back. StaticImageRecord puts a little-endian width, height and length in front of raw bytes.
 * StreamOver wraps bytes in a growable CInStream. BmpHeaderOnly forms a bare BMP header that
 * states dimensions but carries no pixels.
 */
#include "image_fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "common/InStream.h"
#include "text_fixtures.h"

std::vector<uint8_t> MakePicture(const std::string& folder, const std::string& name)
{
    // Each recipe is the convert arguments up to and including an output format prefix such as
    // PNG32:, so the quoted path added after it names the output file while the prefix picks the
    // encoder and bit depth.
    static const std::map<std::string, std::string> recipes = {
        {"alpha.png", "-size 4x2 xc:none -fill 'rgba(255,0,0,1)' -draw 'rectangle 0,0 1,1' "
                      "-fill 'rgba(0,0,255,0.5)' -draw 'rectangle 2,0 3,1' PNG32:"},
        {"palette.png", "-size 4x2 xc:red -fill lime -draw 'rectangle 2,0 3,1' PNG8:"},
        {"photo.jpg", "-size 16x16 xc:'rgb(200,40,40)' -quality 95 JPEG:"},
        {"clear.gif",
         "-size 4x2 xc:white -fill 'rgb(0,128,0)' -draw 'rectangle 0,0 1,1' -transparent white GIF:"},
        {"rgb.bmp", "-size 3x2 xc:blue -fill yellow -draw 'point 0,0' -type TrueColor BMP3:"},
        {"indexed.bmp",
         "-size 3x2 xc:blue -fill yellow -draw 'point 0,0' -type Palette -compress None BMP3:"},
        {"wide.png", "-size 9000x2 xc:red PNG24:"},
        // The other formats whose header states the size: yellow at the top left on blue, so
        // that a picture drawn upside down or mirrored shows.
        {"rgb.tif", "-size 3x2 xc:blue -fill yellow -draw 'point 0,0' -type TrueColor TIFF:"},
        {"tiled.tif", "-size 3x2 xc:blue -fill yellow -draw 'point 0,0' -type TrueColor "
                      "-define tiff:tile-geometry=16x16 TIFF:"},
        {"rgb.ico", "-size 3x2 xc:blue -fill yellow -draw 'point 0,0' ICO:"},
        {"rgb.pcx", "-size 3x2 xc:blue -fill yellow -draw 'point 0,0' -type TrueColor PCX:"},
        {"rgb.psd", "-size 3x2 xc:blue -fill yellow -draw 'point 0,0' -type TrueColor PSD:"},
        {"raw.ppm", "-size 3x2 xc:blue -fill yellow -draw 'point 0,0' PPM:"},
        {"plain.ppm", "-size 3x2 xc:blue -fill yellow -draw 'point 0,0' -compress none PPM:"},
        {"lossless.webp",
         "-size 3x2 xc:blue -fill yellow -draw 'point 0,0' -define webp:lossless=true WEBP:"},
        {"photo.webp", "-size 16x16 xc:'rgb(200,40,40)' -quality 95 WEBP:"},
        // Formats whose pixel size is not read before decoding, each a small sound picture.
        {"small.sgi", "-size 4x2 xc:red SGI:"},
        {"small.dds", "-size 4x4 xc:red -define dds:compression=none DDS:"},
    };
    const auto recipe = recipes.find(name);
    // An unknown name gives an empty vector without running anything, so callers detect every
    // failure by emptiness.
    if (recipe == recipes.end())
        return {};
    const std::string path = folder + "/" + name;
    // The path is wrapped in single quotes so a folder containing spaces stays one argument, and
    // the tool's error output is discarded.
    const std::string command = "/usr/bin/convert " + recipe->second + "'" + path + "' 2>/dev/null";
    // A nonzero exit status, including a missing tool, also gives an empty vector.
    if (std::system(command.c_str()) != 0)
        return {};
    // The written file stays in the folder after it is read.
    return ReadFileBytes(path);
}

std::vector<uint8_t> StaticImageRecord(uint16_t width, uint16_t height, const std::vector<uint8_t>& bytes)
{
    // The length is kept to 32 bits. For example, width 3, height 2 and 5 bytes give the header 03
    // 00 02 00 05 00 00 00, followed by the 5 bytes.
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    std::vector<uint8_t> record = {static_cast<uint8_t>(width),      static_cast<uint8_t>(width >> 8),
                                   static_cast<uint8_t>(height),     static_cast<uint8_t>(height >> 8),
                                   static_cast<uint8_t>(size),       static_cast<uint8_t>(size >> 8),
                                   static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
    // Growing the vector to 8 plus the payload length before the copy puts the payload right after
    // the 8-byte header.
    record.resize(8 + bytes.size());
    std::copy(bytes.begin(), bytes.end(), record.begin() + 8);
    return record;
}

CInStream* StreamOver(const std::vector<uint8_t>& bytes)
{
    // The caller owns the returned stream and must delete it; it is opened in Grow mode with room
    // for the data plus 16 bytes.
    CInStream* stream = new CInStream(CInStream::Grow, static_cast<int32_t>(bytes.size()) + 16);
    stream->Append(bytes.data(), static_cast<int32_t>(bytes.size()));
    return stream;
}

std::vector<uint8_t> BmpHeaderOnly(int32_t width, int32_t height)
{
    // 54 bytes are the 14-byte file header plus the 40-byte info header. Zero-filling leaves
    // compression, image size, resolution and palette counts at 0.
    std::vector<uint8_t> header(54, 0);
    // Writes v as four little-endian bytes starting at offset at.
    auto put32 = [&](size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    // The file size and the pixel offset both say 54, so a reader sees the stated dimensions but
    // finds no pixel bytes after the header.
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    // A negative height is stored in two's complement, which BMP reads as rows stored top-down.
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    // The planes field (offset 26) is 1 and bits per pixel (offset 28) is 24. Both are 16-bit
    // fields whose high bytes stay zero.
    header[26] = 1;
    header[28] = 24;
    return header;
}
